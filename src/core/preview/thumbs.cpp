#include "core/preview/thumbs.h"

#include "core/av/av.h"
#include "core/base/numbers.h"
#include "core/base/processor_budget.h"

#include <QSize>
#include <algorithm>
#include <atomic>

namespace {

constexpr int LEAST_HEIGHT = 8;
constexpr double UNKNOWN_ASPECT = 16.0 / 9.0;

// The source's shape at `height`, rounded to the nearest pixel, then down to even.
int picture_width(int height, QSize shown)
{
    const double aspect = shown.height() > 0 ? static_cast<double>(shown.width()) / shown.height() : UNKNOWN_ASPECT;
    const auto width = numbers::round_half_even(height * aspect);
    return av::even_size(static_cast<int>(std::max<std::int64_t>(2, width)));
}

}  // namespace

struct ThumbThread::Shared {
    QString path;
    std::vector<std::int64_t> pts;
    double fps;
    int height;
    std::vector<ThumbJob> jobs;
    std::shared_ptr<WorkerFlags> flags;
    std::shared_ptr<ThumbSignals> carrier;

    void run() noexcept
    {
        try {
            make_pictures();
        } catch (...) {
            // An unreadable file: no pictures, nothing to say.
        }
        flags->running = false;
    }

    // The time of the picture the decoder handed out last, AV_NOPTS_VALUE when a seek must come first; for
    // a stream with no times, the number of pictures it has handed out since its first byte.
    std::int64_t at = AV_NOPTS_VALUE;

    // Decoding on from the picture handed out last reaches `target` no later than a seek would: that
    // picture lies before it, and the stream's index has no key frame between them.
    bool goes_on_to(const av::Source& source, std::int64_t target) const
    {
        if (at == AV_NOPTS_VALUE || at >= target || avformat_index_get_entries_count(source.stream) == 0)
            return false;
        const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(source.stream, target, AVSEEK_FLAG_BACKWARD);
        return key && key->timestamp <= at;
    }

    // Frame `index` in `frame`, decoded on from the key frame before it (or from where the decoder stands,
    // when that is nearer); false when nothing came out (or the worker was cancelled on the way).
    bool decode_to(av::Source& source, std::int64_t index, AVFrame* frame)
    {
        if (source.stream->start_time == AV_NOPTS_VALUE)
            return count_to(source, index, frame);
        const bool in_table = index >= 0 && index < static_cast<std::int64_t>(pts.size());
        const std::int64_t target = in_table ? pts[static_cast<std::size_t>(index)] : AV_NOPTS_VALUE;
        if (!in_table || !goes_on_to(source, target)) {
            at = AV_NOPTS_VALUE;
            av::check(av::seek_frame(source, pts, index, fps));
            av::flush(source);
        }
        return decode_until(source, frame, target, [&](const AVFrame* picture) {
            at = picture->best_effort_timestamp;
            return !in_table || at == AV_NOPTS_VALUE || at >= target;
        });
    }

    // A stream with no times at all (a raw elementary stream) has nothing a seek could aim at: it is
    // decoded from its first byte and its pictures counted, on from where it stands when `index` lies ahead.
    bool count_to(av::Source& source, std::int64_t index, AVFrame* frame)
    {
        if (at == AV_NOPTS_VALUE || at > index) {
            av::check(av_seek_frame(source.format.get(), -1, 0, AVSEEK_FLAG_BYTE));
            av::flush(source);
            at = 0;
        }
        return decode_until(source, frame, AV_NOPTS_VALUE, [&](const AVFrame*) {
            return at++ >= index || at >= static_cast<std::int64_t>(pts.size());
        });
    }

    // Decodes on until `reached` takes the picture in `frame`; false when the stream ran out first (the
    // decoder then stands nowhere) or the worker was cancelled on the way.
    template <typename Reached>
    bool decode_until(av::Source& source, AVFrame* frame, std::int64_t skip_before, Reached reached)
    {
        while (av::next_frame(source, frame, skip_before)) {
            if (reached(frame))
                return true;
            av_frame_unref(frame);
            if (flags->stop)
                return false;
        }
        at = AV_NOPTS_VALUE;
        return false;
    }

    void make_pictures()
    {
        av::Source source = av::open_source(path, {budget::worker_threads(), FF_THREAD_FRAME | FF_THREAD_SLICE});
        const QSize size(picture_width(height, av::shown_size(source)), height);
        source.fit = size;
        av::RgbConverter rgb;
        const av::Frame frame = av::make_frame();
        for (const ThumbJob& job : jobs) {
            if (flags->stop)
                return;
            try {
                if (!decode_to(source, job.frame, frame.get()))
                    continue;
                const QImage picture = rgb.convert(frame.get(), size);
                av_frame_unref(frame.get());
                if (flags->stop)
                    return;
                ThumbSignals* sig = carrier.get();
                sig->post([sig, tile = job.tile, picture] { emit sig->ready(tile, picture); });
            } catch (const vellumo::Error&) {
                // This tile stays empty; the timeline asks for it again later.
            }
        }
    }
};

ThumbThread::ThumbThread(const QString& path, std::vector<std::int64_t> pts, double fps, int height,
                         std::vector<ThumbJob> jobs)
    : WorkerHandle("vellumo-thumbs"), _shared(std::make_shared<Shared>())
{
    _shared->path = path;
    _shared->pts = std::move(pts);
    _shared->fps = fps > 0 ? fps : 25.0;
    _shared->height = av::even_size(std::max(LEAST_HEIGHT, height));
    _shared->jobs = std::move(jobs);
    _shared->flags = _flags;
    _shared->carrier = _carrier;
}

void ThumbThread::start()
{
    WorkerHandle::start([shared = _shared] { shared->run(); });
}

int ThumbThread::height() const
{
    return _shared->height;
}
