// One export's run: the stretch decoded and fed once per pass of the sink, retimed to the GIF's rate in a
// filter chain that the sink ends, with damage and gaps in the source made good on the way; progress, pause and
// cancel at every frame.
#include "core/export/export_thread.h"

#include "core/av/stretch_frames.h"
#include "core/base/claims.h"
#include "core/base/file_checks.h"
#include "core/base/leftovers.h"
#include "core/base/numbers.h"
#include "core/export/export_sink.h"
#include "core/export/frame_store.h"
#include "core/export/reverse_feed.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <future>
#include <memory>

namespace {

constexpr int DECODER_THREADS = 8;

// A jump in a stream's time stamps past both of these (frames of the stream's rate or its packets' length,
// and seconds) is a gap in the file: no source pauses that long between two frames it means to show.
constexpr std::int64_t GAP_FRAMES = 1000;
constexpr double GAP_SECONDS = 60.0;

}  // namespace

using av::FilterChain;

// One run's FFmpeg state: the source, the retiming chain, the sink and the counters.
struct ExportThread::Pipeline {
    ExportThread& job;
    std::unique_ptr<StretchFrames> stretch;  // this pass's source, decoded up to the stretch
    std::unique_ptr<GifSink> sink;
    std::optional<ReverseFeed> backwards;  // the sink's last pass, last frame first
    int pass = 0;  // of the sink's passes over the stretch
    bool skim_failed = false;
    std::optional<FilterChain> chain;  // speed and rate, then the sink's filters; built at the first frame fed
    av::Frame frame = av::make_frame();
    av::Frame pulled = av::make_frame();
    QSize built;               // the decoded pictures' size and format the chain takes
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
    std::int64_t written = 0;  // frames written that move the bar
    std::int64_t expected;
    std::atomic<bool> abandoned{false};  // the run ended: what runs ahead stops
    std::future<std::unique_ptr<StretchFrames>> ahead;  // last, so it is waited for before the rest goes

    explicit Pipeline(ExportThread& export_job) : job(export_job), expected(job.expected_frames())
    {
        // A source that cannot be read fails before the destination is touched.
        av::Source source = open();
        const SinkOrder order{job._destination, out_size(), job.timing(), job._settings, job._grade, expected,
                              job._threads, [this](bool counted) { count_written(counted); }};
        sink = job._store ? FrameStore::sink(job._store, order) : make_gif_sink(order);
        if (sink->backwards())
            backwards.emplace(source.stream->time_base, av::start_seconds(source.stream), job._start, job._duration);
        // The next pass's source is opened and decoded up to the stretch while this pass runs.
        if (sink->passes() > 1 && !backwards)
            ahead = std::async(std::launch::async, [this] { return position(open(), 0); });
        try {
            stretch = position(std::move(source), skimming());
        } catch (...) {
            abandoned = true;  // the destructor does not run for a constructor that throws
            throw;
        }
    }

    ~Pipeline() { abandoned = true; }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // `source` set up for the stretch and decoded up to it, looking at every `sampled_every`-th output frame
    // (0: all); any thread. Only the video is read. Without a grade every picture is scaled to the output
    // size, which a tone map may then shrink it to first.
    std::unique_ptr<StretchFrames> position(av::Source source, std::int64_t sampled_every) const
    {
        return position(std::move(source), sampled_every, job._start, job._duration);
    }

    std::unique_ptr<StretchFrames> position(av::Source source, std::int64_t sampled_every, double start,
                                            double duration) const
    {
        if (!job._grade)
            source.fit = out_size();
        AVFormatContext* format = source.format.get();
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = format->streams[i] == source.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const encoder::Settings& s = job._settings;
        const double every = static_cast<double>(sampled_every) * s.played_speed() / s.fps;
        return std::make_unique<StretchFrames>(std::move(source), start, duration, every, [this] {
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

    // At every frame: a pause holds the run here, and a cancel ends it.
    void check_cancel() const
    {
        job.wait_while_paused();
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

    // The chain takes the decoded frames' own size and format, so it is built at the first frame fed.
    void build(const AVFrame* sample)
    {
        built = QSize(sample->width, sample->height);
        built_format = sample->format;
        built_aspect = sample->sample_aspect_ratio;
        chain.emplace();
        AVFilterContext* src = chain->add("buffer", av::buffer_options(sample->width, sample->height, sample->format,
                                                                        stretch->source().stream->time_base,
                                                                        sample->sample_aspect_ratio));
        chain->set_ends(src, sink->end_chain(*chain, retime(*chain, src)));
        chain->configure();
    }

    // What the chain has ready, to the sink: a drain follows every fed frame.
    void pull_through()
    {
        while (chain->pull(pulled.get())) {
            check_cancel();
            if (backwards && pass == 0)
                backwards->shown(pulled.get());
            sink->take(pass, pulled.get());
            av_frame_unref(pulled.get());
        }
    }

    void count_written(bool counted)
    {
        check_cancel();
        ++job._written;
        if (!counted)
            return;
        ++written;
        const double share = static_cast<double>(written) / static_cast<double>(expected) * (100 - FEED_SHARE);
        job.emit_progress(FEED_SHARE + static_cast<int>(std::min<double>(99 - FEED_SHARE, share)));
    }

    void feed(AVFrame* decoded)
    {
        if (!chain)
            build(decoded);
        // The chain is built for one picture size and format: a picture that changed them (a stream that
        // changes size midway, a damaged picture) is scaled to what it takes.
        chain->push(conformed_to_built(decoded));
        pull_through();
    }

    // `decoded`, or a copy at the size and in the format the chain was built for.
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

    // Feeds every frame of the stretch.
    void decode_stretch()
    {
        const double time_base = av_q2d(stretch->source().stream->time_base);
        while (stretch->next(frame.get())) {
            if (backwards)
                backwards->met(frame.get(), stretch->time_stamp());
            count_damage();
            feed_decoded(frame.get(), frame->pts, stretch->frame_length());
            // A sink's later passes report the frames they write instead.
            const double share = static_cast<double>(frame->pts) * time_base / job._duration * FEED_SHARE;
            const int percent = static_cast<int>(std::min<double>(FEED_SHARE, share));
            if (pass == 0 && percent > job._last_progress)
                job.emit_progress(percent);
            av_frame_unref(frame.get());
        }
        count_damage();
    }

    // Damage met in any pass counts: a skim can meet what the full decode conceals.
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
        if (first_fed == AV_NOPTS_VALUE && !skimming() && pts >= length) {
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
    }

    // `lost` pictures at an end of the stretch that a good one stands in for. The decoder may have counted
    // some of them already (the packets it failed on), and a threaded one counts them before the pictures
    // ahead of them come out, so they are not added to its count: the damage is the larger of the two.
    void stand_in(std::int64_t lost)
    {
        lost_at_ends += lost;
        count_damage();
    }

    // This pass looks at every n-th output frame only (0: at all), unless its skim found nothing. A stretch
    // read again backwards needs every frame of the forward pass noted.
    std::int64_t skimming() const { return skim_failed || backwards ? 0 : sink->skims_every(pass); }

    // The rest of this pass's frames to the sink, then the source opened afresh for the next pass; true
    // after the last. A skim that found no frame is run again in full.
    bool end_pass()
    {
        if (!chain && skimming()) {
            skim_failed = true;
            restart(position(open(), 0));
            return false;
        }
        end_of_stretch();
        sink->ends_at(fed_seconds());
        chain->close(fed_end);
        pull_through();
        sink->end_pass(pass);
        if (++pass == sink->passes())
            return true;
        if (!backwards) {
            restart(ahead.valid() ? ahead.get() : position(open(), 0));
            return false;
        }
        // The GIF's frames last first, in the pictures the forward pass decoded; the stretch's length stays
        // the forward pass's, whose decoder and the pictures it holds can go.
        stretch->source().decoder.reset();
        backwards->run([this](double start, double duration) { return position(open(), 0, start, duration); },
                       [this](AVFrame* decoded) { sink->take(pass, conformed_to_built(decoded)); });
        sink->end_pass(pass);
        return ++pass == sink->passes();
    }

    void restart(std::unique_ptr<StretchFrames> next)
    {
        chain.reset();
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
        if (!chain && source.damaged > 0)
            throw vellumo::Error(
                QStringLiteral("Đoạn đã chọn không có frame nào giải mã được: %1 frame hỏng.").arg(source.damaged),
                {QStringLiteral("err.all_damaged"), {{QStringLiteral("n"), static_cast<qlonglong>(source.damaged)}}});
        if (!chain)
            throw vellumo::empty_stretch();
        // The rate filter ends at the output slot nearest to the end of the stream, so a stretch shorter
        // than one output interval would give no frame at all: it lasts at least one.
        const encoder::Settings& s = job._settings;
        const double time_base = av_q2d(source.stream->time_base);
        const auto one_slot = std::llround(s.played_speed() / s.fps / time_base);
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
        return static_cast<double>(fed_end) * av_q2d(stretch->source().stream->time_base) / job._settings.played_speed();
    }
};

qint64 ExportThread::export_gif()
{
    if (_predicting)
        return predict_size();
    if (_settings.max_bytes > 0)
        return export_fitted();
    if (_pictures)
        return export_from_pictures();
    file_checks::require_safe_destination(_source, _destination);
    const leftovers::Registered registered(_destination);
    Pipeline pipeline(*this);
    do
        pipeline.decode_stretch();
    while (!pipeline.end_pass());
    pipeline.sink->finish();
    if (_cancel)
        throw Cancelled{};
    // The file takes its place only while this worker still owns the destination.
    if (!claims::while_owner(_destination, _id, [&pipeline] { pipeline.sink->commit(); }))
        throw Cancelled{};
    return QFileInfo(_destination).size();
}
