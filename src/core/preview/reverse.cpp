/*
 * Decodes a clip range forward once on a worker thread and lets other threads fetch the pictures
 * by slot. The constructor settles picture size and range through plan() and makes the slots;
 * start() hands the thread its own reference to Shared, which therefore outlives the cache object
 * if it must. decode() fills the slots in order and publishes each through the atomic count, which
 * the readers check or clamp against. Slots and count are never reset, so one object serves one
 * start().
 */
#include "core/preview/reverse.h"

#include "core/av/av.h"
#include "core/base/processor_budget.h"
#include "core/preview/playback.h"

#include <QSize>
#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace {

constexpr std::int64_t PROGRESS_EVERY = 5;  // pictures between two progress reports

// Thrown to leave decode() on a stop, and kept apart from the error types so that run() does not
// report it as a failure.
struct Cancelled {};

}  // namespace

// One writer (the cache's thread) appends into slots made up front; readers see only the slots below
// the published count, which grows after each slot is stored. No slot moves once a reader can see it.
struct ReverseCache::Shared {
    QString path;
    media::PtsTable pts;
    double fps;
    std::int64_t first;
    std::int64_t last;
    QSize size;
    std::shared_ptr<WorkerFlags> flags;
    std::shared_ptr<ReverseSignals> carrier;

    std::vector<QImage> pictures;
    std::atomic<std::int64_t> count{0};

    void run() noexcept
    {
        QString failure;
        vellumo::Words words;
        try {
            decode();
        } catch (const Cancelled&) {
        } catch (const vellumo::Error& error) {
            failure = error.report();
            words = error.words();
        } catch (const std::exception& error) {
            failure = QStringLiteral("Error: ") + QString::fromLocal8Bit(error.what());
        }
        // Cleared before anything is posted, so a receiver of `ready` or `failed` already finds
        // the worker not running. A stopped run posts neither.
        flags->running = false;
        if (flags->stop)
            return;
        ReverseSignals* sig = carrier.get();
        if (failure.isEmpty())
            sig->post([sig, done = count.load()] { emit sig->ready(done); });
        else
            sig->post([sig, failure, words] { emit sig->failed(failure, words); });
    }

    void decode()
    {
        const std::int64_t total = last - first + 1;
        // Every frame thread holds a full-size picture of its own on top of the budget: the count leaves the
        // view its cores and keeps that overhead small.
        av::Source source = av::open_source(path, {budget::worker_threads(), FF_THREAD_FRAME | FF_THREAD_SLICE});
        source.fit = size;
        // The seek may land before `first`; the frames in between are dropped by the index test
        // below.
        av::check(av::seek_frame(source, pts, first, fps));

        // Frames before `first` that nothing refers to need not be decoded at all.
        const bool in_table = first >= 0 && first < static_cast<std::int64_t>(pts.size());
        const std::int64_t skip_before = in_table ? pts[first] : AV_NOPTS_VALUE;
        av::RgbConverter rgb;
        const av::Frame frame = av::make_frame();
        while (av::next_frame(source, frame.get(), skip_before)) {
            if (flags->stop)
                throw Cancelled{};
            // Relaxed is enough here, because this thread is the only one that changes the count.
            const std::int64_t kept = count.load(std::memory_order_relaxed);
            const std::optional<std::int64_t> stamp =
                frame->pts == AV_NOPTS_VALUE ? std::nullopt : std::optional<std::int64_t>(frame->pts);
            // Without a usable timestamp a frame is numbered on from `first` by count.
            const std::int64_t index = PlaybackEngine::_index_of(pts, stamp, first + kept, std::nullopt);
            // Can end the run before the slots are full, for example when frames are missing from
            // the stream; `ready` then carries the smaller count.
            if (index > last)
                return;
            if (index >= first) {
                pictures[kept] = rgb.convert(frame.get(), size);
                // Pairs with the acquire load in count(): a reader that sees the new count also
                // sees the finished picture in that slot.
                count.store(kept + 1, std::memory_order_release);
                // For 12 frames the reports come at 5, 10 and 12.
                if ((kept + 1) % PROGRESS_EVERY == 0 || kept + 1 == total) {
                    ReverseSignals* sig = carrier.get();
                    sig->post([sig, done = kept + 1, total] { emit sig->progress(done, total); });
                }
                if (kept + 1 == static_cast<std::int64_t>(pictures.size()))
                    return;
            }
            av_frame_unref(frame.get());
        }
    }
};

// Each step takes a quarter off both sides until the range fits or the width is at most MIN_WIDTH.
// 100 frames of 1920 × 1080 need 622,080,000 bytes, so one step to 1440 × 810 (349,920,000) keeps
// them all. 2000 frames shrink to 341 × 191, made even as 340 × 190, of which 1893 fit. The width
// is tested before a step, so the last one can end below MIN_WIDTH.
ReverseCache::Plan ReverseCache::plan(int width, int height, std::int64_t frames)
{
    std::int64_t w = std::max(2, width);
    std::int64_t h = std::max(2, height);
    while (w > MIN_WIDTH && w * h * 3 * frames > BUDGET) {
        w = static_cast<std::int64_t>(static_cast<double>(w) * 0.75);
        h = static_cast<std::int64_t>(static_cast<double>(h) * 0.75);
    }
    w -= w % 2;
    h -= h % 2;
    // The inner maximum keeps the division defined when a very flat picture has shrunk to height
    // 0; the outer one keeps a frame even when a single picture exceeds the budget.
    const std::int64_t keep = std::max<std::int64_t>(1, std::min(frames, BUDGET / std::max<std::int64_t>(1, w * h * 3)));
    return {static_cast<int>(w), static_cast<int>(h), keep};
}

ReverseCache::ReverseCache(const QString& path, media::PtsTable pts, double fps, std::int64_t first,
                           std::int64_t last, int width, int height)
    : WorkerHandle("vellumo-reverse"), _last(last), _shared(std::make_shared<Shared>())
{
    const Plan fit = plan(width, height, last - first + 1);
    _width = fit.width;
    _height = fit.height;
    // Counted back from `last`: a range of 0 to 1999 with 1893 kept starts at 107, and 107 frames
    // are dropped.
    _first = std::max(first, last - fit.keep + 1);
    _dropped = _first - first;

    Shared& shared = *_shared;
    shared.path = path;
    shared.pts = std::move(pts);
    shared.fps = fps > 0 ? fps : 25.0;
    shared.first = _first;
    shared.last = _last;
    shared.size = QSize(_width, _height);
    shared.flags = _flags;
    shared.carrier = _carrier;
    shared.pictures.resize(static_cast<std::size_t>(fit.keep));
}

void ReverseCache::start()
{
    WorkerHandle::start([shared = _shared] { shared->run(); });
}

std::int64_t ReverseCache::count() const
{
    return _shared->count.load(std::memory_order_acquire);
}

QImage ReverseCache::frames(std::int64_t slot) const
{
    // count() must be read before the slot is touched, since its acquire load is what makes the
    // picture visible to this thread.
    if (slot < 0 || slot >= count())
        return {};
    return _shared->pictures[static_cast<std::size_t>(slot)];
}

std::int64_t ReverseCache::index_of(std::int64_t frame) const
{
    // With `_first` 107 and 10 pictures held, frame 150 gives 43, clamped to slot 9. With none
    // held the result is 0, although frames(0) is then null.
    return std::max<std::int64_t>(0, std::min(frame - _first, count() - 1));
}

std::int64_t ReverseCache::frame_at(std::int64_t slot) const
{
    return _first + std::max<std::int64_t>(0, std::min(slot, count() - 1));
}
