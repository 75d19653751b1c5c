// The background export worker: cuts a stretch of a video into a looping GIF with one palette for the
// whole stretch, through the sink the settings' `engine` names (export_sink.h: Vellumo's own engine or FFmpeg's
// palette filters), optionally graded on the way by the preview's own `render`.
#pragma once

#include "core/export/encoder.h"
#include "core/base/error.h"
#include "core/export/export_job.h"
#include "core/export/size_target.h"
#include "core/gif/gif_timing.h"
#include "core/grade/grade.h"
#include "core/base/worker.h"

#include <QObject>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class FrameStore;
class StoreFill;

// The worker's signals. Created on the thread that makes the worker and emitted there: a run on another
// thread posts each emission, so it reaches only the receivers still connected when it arrives, and none
// once the carrier is cut. Exactly one of done, failed and cancelled ends every run.
class ExportSignals : public WorkerSignals {
    Q_OBJECT

signals:
    void progress(int percent);
    void done(const QString& path, qint64 size);
    // `message` is the worker's report ("AvError: …"); `words` the same in the window's texts, when it has them.
    void failed(const QString& message, const vellumo::Words& words);
    void cancelled();
};

class ExportThread : public std::enable_shared_from_this<ExportThread> {
public:
    // Share of the progress bar given to decoding and feeding; building and writing get the rest.
    static constexpr int FEED_SHARE = 10;
    // Under a size limit: share of the bar given to decoding the stretch into the pictures tried from.
    static constexpr int STORE_SHARE = 40;

    // Copies the job: later edits do not reach a running export. A flat grade counts as none.
    ExportThread(const ExportJob& job, const QString& destination);
    // A job given in seconds of `source`, for callers that have no cut to describe (tests, benchmarks, the
    // size target's own passes).
    ExportThread(const QString& source, const QString& destination, double start, double duration,
                 const encoder::Settings& settings, const std::optional<grade::Grade>& grade = std::nullopt);

    // Runs the export on a thread of its own that keeps this worker alive until it ends. Needs a shared owner.
    void start();
    // Runs the export on the calling thread.
    void run();
    // Asks the worker to stop; returns at once. The partial file is removed and `cancelled` emitted. A paused
    // run wakes up to stop.
    void cancel();
    // Holds the run at its next frame until `resume` or `cancel`: it stops feeding its decoder and the engine,
    // whose threads finish what they hold and then sleep. For a build nobody waits for while the view needs the
    // processor. Any thread; a pause never outlasts a cancel.
    void pause();
    // Goes on from where the run was held.
    void resume();
    bool is_paused() const { return _paused; }
    // On the carrier's thread: cancels and cuts the carrier, so that nothing of this worker arrives any
    // more, not even what is already on its way. The owner then lets it end on its own.
    void cut_loose();
    bool is_cancelled() const { return _cancel; }

    // Frames the GIF will have: one each output interval of the stretch's time at its speed, the first
    // always, a last one only when it would show at least two hundredths of a second.
    std::int64_t expected_frames() const;
    // When each of the GIF's frames shows: at the settings' rate, at most the rate a GIF can play.
    gif_timing::Timing timing() const;
    ExportSignals* sig() const { return _signals.get(); }
    // The settings the GIF was made with: under `max_bytes`, those the size target chose (after `done`).
    const encoder::Settings& made_with() const { return _fitted ? *_fitted : _settings; }
    // Frames written into the GIF so far.
    std::int64_t frames_written() const { return _written; }
    // Threads Vellumo's engine works on, the worker's own included; by default all but the four cores
    // left to the view. Set before the run.
    void set_threads(int count) { _threads = std::max(1, count); }
    // Makes no GIF: predicts the export's size from a sampled pass as the size target does (the window
    // written into the destination, with the whole stretch's palette, and removed), and ends with `done`
    // carrying the size predicted. Set before the run.
    void set_predicting(bool on) { _predicting = on; }
    // Runs the export's threads in the background class (thread_priority.h), for a build nobody waits for yet.
    // Set before `start`.
    void set_background(bool on) { _background = on; }
    // Makes the GIF, or the prediction, from the pictures `fill` decodes (store_fill.h), which serves this job,
    // instead of decoding the stretch again. Set before the run.
    void make_from(std::shared_ptr<StoreFill> fill) { _pictures = std::move(fill); }
    // Damaged source pictures met so far: skipped (the picture before stands in) or shown with flaws concealed.
    std::int64_t frames_damaged() const { return _damaged; }
    // Jumps in the source's time stamps far beyond a frame's length that were closed up instead of filled.
    std::int64_t gaps_closed() const { return _gaps; }

private:
    struct Pipeline;
    friend struct Pipeline;
    friend class StoreFill;  // fills a store as the size target's own fills do
    struct Cancelled {};

    void execute();
    qint64 export_gif();
    // Under the settings' `max_bytes`: the size target's sampled passes and tries, each an export of its own
    // on this thread (export_fit.cpp).
    qint64 export_fitted();
    // With `set_predicting`: the size a sampled pass predicts, made as the size target makes its own.
    qint64 predict_size();
    // With `make_from` and no size limit: the GIF made from the pictures kept.
    qint64 export_from_pictures();
    // Moves `made`, written beside the destination, into its place while this worker owns it.
    qint64 into_place(const QString& made);
    // Runs `use` with the size target's way of making a GIF of the stretch: from the stretch's pictures,
    // decoded once at each frame rate and size, or from the source when they do not fit on disk.
    void from_stores(const std::function<void(const size_target::Encode&)>& use);
    void emit_progress(int percent);
    // Where the run checks for a cancel: sleeps while it is paused.
    void wait_while_paused() const;
    // Emits at once on the carrier's thread, posts from any other.
    template <typename Emission>
    void send(Emission emission);

    QString _source;
    QString _destination;
    double _start;
    double _duration;
    encoder::Settings _settings;
    std::optional<grade::Grade> _grade;
    std::shared_ptr<ExportSignals> _signals;
    std::atomic<bool> _cancel{false};
    std::atomic<bool> _paused{false};
    const std::atomic<bool>* _pause_of = &_paused;  // a size target's export follows its worker's pause
    std::uint64_t _id = 0;  // the claim on the destination
    int _last_progress = -1;
    std::atomic<std::int64_t> _written{0};
    int _threads;
    bool _background = false;
    bool _predicting = false;
    std::atomic<std::int64_t> _damaged{0};
    std::atomic<std::int64_t> _gaps{0};
    std::mutex _part_lock;
    ExportThread* _part = nullptr;  // the size target's export running now, which a cancel reaches too
    std::shared_ptr<FrameStore> _store;  // set: the run keeps the stretch's pictures there instead of a GIF
    std::shared_ptr<StoreFill> _pictures;  // set: the pictures are read from there instead of the source
    std::optional<encoder::Settings> _fitted;
};
