// The pictures of one job's stretch at its frame rate and size (frame_store.h), decoded once on a thread of its
// own for every worker that makes a GIF of that stretch at any quality: the window's GIF built ahead and its
// size prediction read the same pictures while they come, and a later change of quality alone decodes nothing.
// The fill stops as soon as the last of its holders lets go; the pictures go with it.
#pragma once

#include "core/export/export_job.h"

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

class ExportThread;
class FrameStore;

class StoreFill {
public:
    // Starts decoding `job`'s stretch, in the background class (thread_priority.h) when `background`; none when
    // its pictures cannot be kept (FFmpeg's engine, which takes no pictures, or too little room in the temporary
    // folder).
    static std::shared_ptr<StoreFill> start(const ExportJob& job, bool background);
    ~StoreFill();
    StoreFill(const StoreFill&) = delete;
    StoreFill& operator=(const StoreFill&) = delete;

    // Whether a GIF of `job` is made from these pictures: the same source, stretch, grade, speed, direction,
    // frame rate and size; the quality and a size limit may differ.
    bool serves(const ExportJob& job) const;
    const std::shared_ptr<FrameStore>& store() const { return _run->store; }
    // Ready once the fill has ended; holds its failure, or a cancel's, when it did not end well.
    const std::shared_future<void>& filled() const { return _run->filled; }
    // Holds the fill at its next frame, as ExportThread::pause does, until `resume`; any thread.
    void pause();
    void resume();

private:
    // What the filling thread shares with the holders; it outlives them when the thread is still winding down.
    struct Run {
        std::shared_ptr<FrameStore> store;
        std::shared_future<void> filled;
        std::atomic<bool> paused{false};
        std::atomic<bool> cancelled{false};
        std::mutex lock;  // `part` and the cancel reaching it
        ExportThread* part = nullptr;  // the export run filling the store, while it runs

        void cancel();
    };

    StoreFill(const ExportJob& key, std::shared_ptr<Run> run) : _key(key), _run(std::move(run)) {}
    // `job` with what does not change its pictures set aside.
    static ExportJob pictures_of(ExportJob job);

    const ExportJob _key;
    const std::shared_ptr<Run> _run;
};
