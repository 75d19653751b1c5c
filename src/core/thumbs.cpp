/*
 * Makes one picture per job on a detached thread and posts each to the interface thread through
 * the carrier. The constructor fills a Shared block and the thread's lambda holds its own
 * reference to it, so a run can outlast the ThumbThread that began it. One open source serves the
 * whole list, and the picture size is worked out once, before the first job.
 */
#include "thumbs.h"

#include "av.h"
#include "numbers.h"
#include "proxy.h"

#include <QSize>
#include <algorithm>
#include <atomic>

namespace {

constexpr int LEAST_HEIGHT = 8;
constexpr double UNKNOWN_ASPECT = 16.0 / 9.0;

// The source's shape at `height`, rounded to the nearest pixel, then down to even.
int picture_width(int height, QSize shown)
{
    // At height 50, a 1920x1080 source gives 88.9, which rounds to 89 and then goes down to 88.
    const double aspect = shown.height() > 0 ? static_cast<double>(shown.width()) / shown.height() : UNKNOWN_ASPECT;
    const auto width = numbers::round_half_even(height * aspect);
    return av::even_size(static_cast<int>(std::max<std::int64_t>(2, width)));
}

}  // namespace

struct ThumbThread::Shared {
    QString path;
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
        // Reached after a failure too, since the catch above swallows it; otherwise running()
        // would stay true.
        flags->running = false;
    }

    void make_pictures()
    {
        av::Source source = av::open_source(path, {proxy::worker_threads(), FF_THREAD_FRAME | FF_THREAD_SLICE});
        const QSize size(picture_width(height, av::shown_size(source)), height);
        source.fit = size;
        av::RgbConverter rgb;
        const av::Frame frame = av::make_frame();
        for (const ThumbJob& job : jobs) {
            if (flags->stop)
                return;
            try {
                const auto target =
                    static_cast<std::int64_t>((av::start_seconds(source.stream) + job.seconds) * AV_TIME_BASE);
                av::check(av_seek_frame(source.format.get(), -1, target, AVSEEK_FLAG_BACKWARD));
                // The decoder may still hold frames from the previous job's position, which must
                // not be taken for this one's.
                av::flush(source);
                if (!av::next_frame(source, frame.get()))
                    continue;
                const QImage picture = rgb.convert(frame.get(), size);
                av_frame_unref(frame.get());
                if (flags->stop)
                    return;
                ThumbSignals* sig = carrier.get();
                // The raw pointer is enough: the emission waits in the carrier's own queue and is
                // dropped with it.
                sig->post([sig, tile = job.tile, picture] { emit sig->ready(tile, picture); });
            } catch (const vellumo::Error&) {
                // This tile stays empty; the timeline asks for it again later.
            }
        }
    }
};

ThumbThread::ThumbThread(const QString& path, int height, std::vector<ThumbJob> jobs)
    : WorkerHandle("vellumo-thumbs"), _shared(std::make_shared<Shared>())
{
    _shared->path = path;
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
