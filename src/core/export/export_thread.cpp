#include "core/export/export_thread.h"

#include "core/av/av.h"
#include "core/base/claims.h"
#include "core/base/file_checks.h"
#include "core/av/filter_graph.h"
#include "core/gif/gif_engine.h"
#include "core/gif/gif_memory.h"
#include "core/export/ffmpeg_gif_writer.h"
#include "core/export/reverse_feed.h"
#include "core/base/leftovers.h"
#include "core/base/numbers.h"
#include "core/base/processor_budget.h"
#include "core/av/stretch_frames.h"
#include "core/base/thread_priority.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

namespace {

struct Cancelled {};

constexpr int DECODER_THREADS = 8;

}  // namespace

using av::FilterChain;

// A jump in a stream's time stamps past both of these (frames of the stream's rate or its packets' length,
// and seconds) is a gap in the file: no source pauses that long between two frames it means to show.
constexpr std::int64_t GAP_FRAMES = 1000;
constexpr double GAP_SECONDS = 60.0;

// One run's FFmpeg state: the source, the graph or graphs, the writer and the counters.
struct ExportThread::Pipeline {
    ExportThread& job;
    std::unique_ptr<StretchFrames> stretch;  // this pass's source, decoded up to the stretch
    std::optional<av::GifWriter> writer;  // FFmpeg's encoder
    std::optional<gif::Engine> engine;    // or Vellumo's
    std::optional<ReverseFeed> backwards; // Vellumo's, reversed: the second pass last frame first
    int pass = 0;                         // of the engine's passes over the stretch
    bool skim_failed = false;
    std::optional<FilterChain> first;   // speed and rate only, when grading or with Vellumo's engine
    std::optional<FilterChain> last;    // the chain that ends in the palette
    av::Frame frame = av::make_frame();
    av::Frame pulled = av::make_frame();
    std::int64_t next_graded = 0;
    QSize built;               // the decoded pictures' size and format the graphs take
    int built_format = AV_PIX_FMT_NONE;
    AVRational built_aspect{0, 1};
    av::Scaler conformer;      // a picture of another size or format to the built ones
    av::Frame conform = av::make_frame();
    std::int64_t first_fed = AV_NOPTS_VALUE;  // start of the first frame fed, in the source's time base
    std::int64_t fed_end = 0;  // end of the last frame fed, in the source's time base
    std::int64_t concealed = 0;     // frames fed that the decoder patched up, in this pass
    std::int64_t lost_at_ends = 0;  // frames missing at the stretch's ends, in this pass
    std::int64_t closed = 0;        // time taken out of the stretch's gaps so far, in the source's time base
    std::int64_t gaps = 0;          // gaps closed, in this pass
    std::int64_t written = 0;  // frames written in the build phase, for progress
    std::int64_t expected;
    std::atomic<bool> abandoned{false};  // the run ended: what runs ahead stops
    std::future<std::unique_ptr<StretchFrames>> ahead;  // last, so it is waited for before the rest goes

    explicit Pipeline(ExportThread& export_job) : job(export_job), expected(job.expected_frames())
    {
        // A source that cannot be read fails before the destination is touched.
        av::Source source = open();
        if (job._settings.engine == encoder::Engine::vellumo) {
            gif::require_memory(out_size(), job._threads - 1);
            engine.emplace(job._destination, out_size(), job._settings, expected, job.timing(), job._threads - 1);
            engine->on_written([this] { count_written(); });
            if (job._settings.reverse && engine->passes() > 1)
                backwards.emplace(source.stream->time_base, av::start_seconds(source.stream), job._start, job._duration);
        } else {
            writer.emplace(job._destination, out_size(), job.timing());
        }
        // The next pass's source is opened and decoded up to the stretch while this pass runs.
        if (engine && engine->passes() > 1 && !backwards)
            ahead = std::async(std::launch::async, [this] { return position(open(), false); });
        try {
            stretch = position(std::move(source), skim());
        } catch (...) {
            abandoned = true;  // the destructor does not run for a constructor that throws
            throw;
        }
    }

    ~Pipeline() { abandoned = true; }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // `source` set up for the stretch and decoded up to it; any thread. Only the video is read. Without a
    // grade every picture is scaled to the output size, which a tone map may then shrink it to first.
    std::unique_ptr<StretchFrames> position(av::Source source, bool skimming) const
    {
        return position(std::move(source), skimming, job._start, job._duration);
    }

    std::unique_ptr<StretchFrames> position(av::Source source, bool skimming, double start, double duration) const
    {
        if (!job._grade)
            source.fit = out_size();
        AVFormatContext* format = source.format.get();
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = format->streams[i] == source.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const encoder::Settings& s = job._settings;
        const double sampled_every =
            skimming ? static_cast<double>(engine->sampled_every()) * std::max(0.05, s.speed) / s.fps : 0;
        return std::make_unique<StretchFrames>(std::move(source), start, duration, sampled_every, [this] {
            if (abandoned)
                throw Cancelled{};
            check_cancel();
        });
    }

    QSize out_size() const
    {
        const encoder::Settings& s = job._settings;
        return job._grade ? job._grade->out_size(s.width, s.height) : QSize(s.width, s.height);
    }

    void check_cancel() const
    {
        if (job._cancel)
            throw Cancelled{};
    }

    // setpts (only when the speed changes), then fps. Each output slot shows what a viewer sees at its
    // start: the last frame that began at or before it (a frame's time rounded up to the slot).
    AVFilterContext* retime(FilterChain& chain, AVFilterContext* end) const
    {
        const encoder::Settings& s = job._settings;
        // In microseconds first: dividing a coarse time base's ticks (1/25 in AVI) would give neighbouring
        // frames one time, and the later would take the earlier's slot.
        if (std::abs(s.speed - 1.0) > 0.000001) {
            end = chain.then(end, "settb", QStringLiteral("AVTB"));
            end = chain.then(end, "setpts", QStringLiteral("PTS/") + numbers::general(s.speed));
        }
        return chain.then(end, "fps", QStringLiteral("fps=%1:round=up").arg(numbers::general(s.fps)));
    }

    // reverse (when asked), split, palettegen on one branch and paletteuse on the other, buffersink.
    AVFilterContext* palette(FilterChain& chain, AVFilterContext* end) const
    {
        const encoder::Settings& s = job._settings;
        if (s.reverse)
            end = chain.then(end, "reverse");
        AVFilterContext* split = chain.then(end, "split");
        AVFilterContext* use = chain.add("paletteuse", QStringLiteral("dither=%1:diff_mode=rectangle").arg(s.dither()));
        AVFilterContext* gen = chain.add("palettegen", QStringLiteral("stats_mode=diff:max_colors=%1").arg(s.colors()));
        FilterChain::link(split, 0, use, 0);
        FilterChain::link(split, 1, gen, 0);
        FilterChain::link(gen, 0, use, 1);
        return chain.then(use, "buffersink");
    }

    // The graphs take the decoded frames' own size and format, so they are built at the first frame fed.
    void build(const AVFrame* sample)
    {
        built = QSize(sample->width, sample->height);
        built_format = sample->format;
        built_aspect = sample->sample_aspect_ratio;
        const QString decoded = av::buffer_options(sample->width, sample->height, sample->format,
                                                   stretch->source().stream->time_base, sample->sample_aspect_ratio);
        const QSize size = out_size();
        if (!job._grade && !engine) {
            last.emplace();
            AVFilterContext* src = last->add("buffer", decoded);
            AVFilterContext* end = retime(*last, src);
            end = last->then(end, "scale", QStringLiteral("%1:%2:flags=lanczos").arg(size.width()).arg(size.height()));
            last->set_ends(src, palette(*last, end));
            last->configure();
            return;
        }
        first.emplace();
        AVFilterContext* src = first->add("buffer", decoded);
        first->set_ends(src, first->then(retime(*first, src), "buffersink"));
        first->configure();
        if (engine)
            return;

        last.emplace();
        AVFilterContext* baked = last->add(
            "buffer", av::buffer_options(size.width(), size.height(), AV_PIX_FMT_RGB24, {1, 1000000}));
        last->set_ends(baked, palette(*last, baked));
        last->configure();
    }

    // A frame of the first graph, graded exactly as the preview draws it, into the second graph.
    void bake(const AVFrame* picture)
    {
        const QSize size = out_size();
        const QImage graded =
            grade::render(av::to_rgb888(picture), *job._grade, size.width(), size.height()).convertToFormat(QImage::Format_RGB888);
        av::Frame out = av::make_frame();
        out->format = AV_PIX_FMT_RGB24;
        out->width = graded.width();
        out->height = graded.height();
        av::check(av_frame_get_buffer(out.get(), 0));
        for (int y = 0; y < graded.height(); ++y)
            std::copy_n(graded.constScanLine(y), graded.width() * 3, out->data[0] + y * out->linesize[0]);
        out->pts = next_graded;
        next_graded += 1000;
        last->push(out.get());
    }

    void move_through_bake()
    {
        while (first->pull(pulled.get())) {
            check_cancel();
            if (engine)
                hand_over(pulled.get());
            else
                bake(pulled.get());
            av_frame_unref(pulled.get());
        }
    }

    // A picture at the output size, graded exactly as the preview draws it when there is a grade.
    QImage picture(const AVFrame* retimed) const
    {
        thread_local av::RgbConverter converter;
        const QSize size = out_size();
        if (!job._grade)
            return converter.convert(retimed, size);
        return grade::render(converter.convert(retimed), *job._grade, size.width(), size.height())
            .convertToFormat(QImage::Format_RGB888);
    }

    // A frame of the first graph to the engine, which converts it on one of its threads if it needs it.
    void hand_over(const AVFrame* retimed)
    {
        if (backwards && pass == 0)
            backwards->shown(retimed);
        std::shared_ptr<AVFrame> frame(av_frame_clone(retimed), [](AVFrame* f) { av_frame_free(&f); });
        if (!frame)
            throw vellumo::AvError(AVERROR(ENOMEM));
        engine->take(pass, [this, frame] { return picture(frame.get()); });
    }

    void count_written()
    {
        check_cancel();
        ++job._written;
        ++written;
        const double share = static_cast<double>(written) / static_cast<double>(expected) * (100 - FEED_SHARE);
        job.emit_progress(FEED_SHARE + static_cast<int>(std::min<double>(99 - FEED_SHARE, share)));
    }

    void feed(AVFrame* decoded)
    {
        if (!first && !last)
            build(decoded);
        // The graphs are built for one picture size and format: a picture that changed them (a stream that
        // changes size midway, a damaged picture) is scaled to what they take.
        decoded = conformed_to_built(decoded);
        if (first) {
            first->push(decoded);
            move_through_bake();
        } else {
            last->push(decoded);
        }
    }

    // `decoded`, or a copy at the size and in the format the graphs were built for.
    AVFrame* conformed_to_built(AVFrame* decoded)
    {
        if (decoded->width == built.width() && decoded->height == built.height() && decoded->format == built_format)
            return decoded;
        return conformed(decoded);
    }

    AVFrame* conformed(const AVFrame* decoded)
    {
        const auto format = static_cast<AVPixelFormat>(built_format);
        SwsContext* sws = conformer.get(decoded, built, format);
        av_frame_unref(conform.get());
        conform->width = built.width();
        conform->height = built.height();
        conform->format = format;
        av::check(av_frame_get_buffer(conform.get(), 0));
        av::check(av_frame_copy_props(conform.get(), decoded));
        av::check(sws_scale(sws, decoded->data, decoded->linesize, 0, decoded->height, conform->data, conform->linesize));
        conform->sample_aspect_ratio = built_aspect;
        return conform.get();
    }

    // Every frame out of the palette stage is re-timed to one output interval and written.
    void drain(bool counting)
    {
        while (last) {
            check_cancel();
            if (!last->pull(pulled.get()))
                return;
            writer->write(pulled.get());
            av_frame_unref(pulled.get());
            if (counting) {
                count_written();
            } else {
                ++job._written;
            }
        }
    }

    // Feeds every frame of the stretch.
    void decode_stretch()
    {
        const double time_base = av_q2d(stretch->source().stream->time_base);
        while (stretch->next(frame.get())) {
            if (backwards)
                backwards->met(frame.get(), stretch->time_stamp());
            count_damage();
            feed_decoded(frame.get(), frame->pts, stretch->frame_length());
            // The engine's later passes report the frames they write instead.
            const double share = static_cast<double>(frame->pts) * time_base / job._duration * FEED_SHARE;
            const int percent = static_cast<int>(std::min<double>(FEED_SHARE, share));
            if (pass == 0 && percent > job._last_progress)
                job.emit_progress(percent);
            av_frame_unref(frame.get());
        }
        count_damage();
    }

    // Damage met in any of the engine's passes counts: a skim can meet what the full decode conceals.
    void count_damage()
    {
        job._damaged = std::max({job._damaged.load(), stretch->source().damaged, concealed + lost_at_ends});
    }

    // Feeds one decoded frame at `pts`, counted from the start of the stretch in the source's time base.
    void feed_decoded(AVFrame* decoded, std::int64_t pts, std::int64_t length)
    {
        pts -= closed;
        if (first_fed != AV_NOPTS_VALUE) {
            // A jump in time far beyond a frame's length is a gap in the file, not time to show the last
            // picture for: closed up, so that the pictures after it follow on.
            const std::int64_t step = std::max<std::int64_t>(length, decoded->pkt_duration);
            const double time_base = av_q2d(stretch->source().stream->time_base);
            const std::int64_t gap = pts - fed_end;
            if (gap > std::max<std::int64_t>(GAP_FRAMES * step, std::llround(GAP_SECONDS / time_base))) {
                closed += gap;
                pts -= gap;
                job._gaps = std::max<std::int64_t>(job._gaps, ++gaps);
            }
        }
        if (first_fed == AV_NOPTS_VALUE && !skim() && pts >= length) {
            // The stretch's first pictures were lost (a damaged start, a destroyed key frame): the first
            // good one stands in for them, as the one before a damaged picture does in the middle.
            stand_in(std::llround(static_cast<double>(pts) / static_cast<double>(length)));
            pts = 0;
        }
        decoded->pts = pts;
        if (first_fed == AV_NOPTS_VALUE)
            first_fed = pts;
        fed_end = pts + (decoded->pkt_duration > 0 ? decoded->pkt_duration : length);
        if ((decoded->flags & AV_FRAME_FLAG_CORRUPT) || decoded->decode_error_flags)
            ++concealed;
        feed(decoded);
        drain(false);
    }

    // `lost` pictures at an end of the stretch that a good one stands in for. The decoder may have counted
    // some of them already (the packets it failed on), and a threaded one counts them before the pictures
    // ahead of them come out, so they are not added to its count: the damage is the larger of the two.
    void stand_in(std::int64_t lost)
    {
        lost_at_ends += lost;
        count_damage();
    }

    // The palette pass of a forward export skims the stretch, unless the skim found nothing.
    bool skim() const { return engine && !backwards && pass == 0 && engine->passes() > 1 && !skim_failed; }

    // Vellumo's engine: the remaining frames of this pass, then the source opened afresh for the next.
    // A skim that found no frame is run again in full.
    void end_pass()
    {
        if (!first && skim()) {
            skim_failed = true;
            restart(position(open(), false));
            return;
        }
        end_of_stretch();
        first->close(fed_end);
        move_through_bake();
        engine->end_pass(pass);
        if (++pass == engine->passes())
            return;
        if (!backwards) {
            restart(ahead.valid() ? ahead.get() : position(open(), false));
            return;
        }
        // The GIF's frames last first, in the pictures the forward pass decoded; the stretch's length stays
        // the forward pass's, whose decoder and the pictures it holds can go.
        stretch->source().decoder.reset();
        backwards->run([this](double start, double duration) { return position(open(), false, start, duration); },
                       [this](AVFrame* decoded) { hand_over(conformed_to_built(decoded)); });
        engine->end_pass(pass++);
    }

    void restart(std::unique_ptr<StretchFrames> next)
    {
        first.reset();
        first_fed = AV_NOPTS_VALUE;
        fed_end = 0;
        concealed = 0;
        lost_at_ends = 0;
        closed = 0;
        gaps = 0;
        stretch = std::move(next);
    }

    // Past DECODER_THREADS frame threads a decoder only holds more pictures: it no longer runs any faster
    // beside the stages after it, which share the same cores.
    av::Source open() const
    {
        return av::open_source(job._source, {std::min(job._threads, DECODER_THREADS), av::Threading{}.type, true});
    }

    // Fails when nothing was fed; otherwise the stretch fed ends where the stretch does (a frame that claims
    // to last longer, as damaged time stamps can, would have the rate filter repeat it past the end; one
    // that claims less, as a variable rate's can, would end it early unless a frame follows the stretch)
    // and lasts at least one output interval.
    void end_of_stretch()
    {
        const av::Source& source = stretch->source();
        if (!first && !last && source.damaged > 0)
            throw vellumo::Error(
                QStringLiteral("Đoạn đã chọn không có frame nào giải mã được: %1 frame hỏng.").arg(source.damaged),
                {QStringLiteral("err.all_damaged"), {{QStringLiteral("n"), static_cast<qlonglong>(source.damaged)}}});
        if (!first && !last)
            throw vellumo::empty_stretch();
        // The rate filter ends at the output slot nearest to the end of the stream, so a stretch shorter
        // than one output interval would give no frame at all: it lasts at least one.
        const encoder::Settings& s = job._settings;
        const double time_base = av_q2d(source.stream->time_base);
        const auto one_slot = std::llround(std::max(0.05, s.speed) / s.fps / time_base);
        const auto stretch_end = std::llround(job._duration / time_base);
        if (stretch->reached_end())
            fed_end = stretch_end;
        // Pictures lost at the stretch's end, where the stream says it still has some: the last good one
        // stands in for them.
        const std::int64_t length = stretch->frame_length();
        const std::int64_t lost = std::min<std::int64_t>(stretch_end, stream_end(source)) - (fed_end + closed);
        if (lost >= length) {
            stand_in(std::llround(static_cast<double>(lost) / static_cast<double>(length)));
            fed_end += lost;
        }
        fed_end = std::max<std::int64_t>(std::min<std::int64_t>(fed_end, stretch_end), first_fed + one_slot);
    }

    // The end of the video stream as it declares it, counted from the stretch's start in its time base;
    // the stretch's own start when it declares none.
    std::int64_t stream_end(const av::Source& source) const
    {
        const AVStream* stream = source.stream;
        if (stream->duration <= 0 || stream->duration == AV_NOPTS_VALUE)
            return 0;
        const double time_base = av_q2d(stream->time_base);
        return std::llround((static_cast<double>(stream->duration) * time_base - job._start) / time_base);
    }

    // The GIF lasts as long as what was fed: the stretch, or less where the stream ended first.
    double fed_seconds() const
    {
        return static_cast<double>(fed_end) * av_q2d(stretch->source().stream->time_base) / std::max(0.05, job._settings.speed);
    }

    void finish()
    {
        if (engine) {
            engine->end_at(fed_seconds());
            engine->finish();
            return;
        }
        end_of_stretch();
        writer->end_at(fed_seconds());
        if (first) {
            first->close(fed_end);
            move_through_bake();
            last->close(next_graded);
        } else {
            last->close(fed_end);
        }
        drain(true);
        writer->finish();
    }

    void commit()
    {
        if (engine)
            engine->commit();
        else
            writer->commit();
    }
};

template <typename Emission>
void ExportThread::send(Emission emission)
{
    if (QThread::currentThread() == _signals->thread())
        emission();
    else
        _signals->post(std::move(emission));
}

ExportThread::ExportThread(const ExportJob& job, const QString& destination)
    : _source(job.source),
      _destination(destination),
      _start(job.start),
      _duration(std::max(0.02, job.duration)),
      _settings(job.settings),
      _grade(job.grade && !job.grade->flat() ? job.grade : std::nullopt),
      _signals(make_carrier<ExportSignals>()),
      _threads(std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - budget::VIEW_CORES))
{
    _settings.fps = gif_timing::playable(job.settings.fps);
}

ExportThread::ExportThread(const QString& source, const QString& destination, double start, double duration,
                           const encoder::Settings& settings, const std::optional<grade::Grade>& grade)
    : ExportThread(ExportJob{source, std::nullopt, start, duration, settings, grade}, destination)
{
}

std::int64_t ExportThread::expected_frames() const
{
    return timing().frames();
}

gif_timing::Timing ExportThread::timing() const
{
    return gif_timing::Timing::of(_settings.fps, _duration / std::max(0.05, _settings.speed));
}

void ExportThread::start()
{
    // Claimed before the thread runs, so that an export started after this one always owns the path last.
    _id = claims::claim(_destination);
    std::thread([self = shared_from_this()] {
#ifdef Q_OS_LINUX
        pthread_setname_np(pthread_self(), "vellumo-export");
#endif
        // Before the run starts any thread of its own: they inherit the class.
        if (self->_background)
            thread_priority::to_background();
        self->execute();
    }).detach();
}

void ExportThread::run()
{
    _id = claims::claim(_destination);
    execute();
}

void ExportThread::execute()
{
    QString failure;
    vellumo::Words words;
    qint64 size = 0;
    bool cancelled = false;
    try {
        size = export_gif();
    } catch (const Cancelled&) {
        cancelled = true;
    } catch (const vellumo::Error& error) {
        failure = error.report();
        words = error.words();
    } catch (const std::bad_alloc&) {
        const vellumo::AvError no_memory(AVERROR(ENOMEM));
        failure = no_memory.report();
        words = no_memory.words();
    } catch (const std::exception& error) {
        failure = QStringLiteral("Error: ") + QString::fromLocal8Bit(error.what());
    }

    ExportSignals* sig = _signals.get();
    if (!cancelled && failure.isEmpty()) {
        emit_progress(100);
        send([sig, path = _destination, size] { emit sig->done(path, size); });
        return;
    }
    claims::release(_destination, _id);
    if (cancelled || _cancel)
        send([sig] { emit sig->cancelled(); });
    else
        send([sig, failure, words] { emit sig->failed(failure, words); });
}

qint64 ExportThread::export_gif()
{
    if (_settings.max_bytes > 0)
        return export_fitted();
    file_checks::require_safe_destination(_source, _destination);
    const leftovers::Registered registered(_destination);
    Pipeline pipeline(*this);
    pipeline.decode_stretch();
    if (pipeline.engine) {
        pipeline.end_pass();
        while (pipeline.pass < pipeline.engine->passes()) {
            pipeline.decode_stretch();
            pipeline.end_pass();
        }
    }
    pipeline.finish();
    if (_cancel)
        throw Cancelled{};
    // The file takes its place only while this worker still owns the destination.
    if (!claims::while_owner(_destination, _id, [&pipeline] { pipeline.commit(); }))
        throw Cancelled{};
    return QFileInfo(_destination).size();
}

void ExportThread::emit_progress(int percent)
{
    _last_progress = percent;
    ExportSignals* sig = _signals.get();
    send([sig, percent] { emit sig->progress(percent); });
}

