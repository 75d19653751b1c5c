// What the background workers share: a plain named thread that nobody joins, the signal carrier through
// which a worker talks back to the interface thread, and the owner's handle on both.
#pragma once

#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace worker {

// Runs `body` on a new plain thread named `name` (at most 15 characters) and lets it go: it is never
// joined and must not hold up the end of the process.
void start(const char* name, std::function<void()> body);

}  // namespace worker

// Base of the signal carriers. A carrier lives on the thread that made it (the interface thread) and
// is shared between the worker and its owner. The worker never emits itself: it posts each emission to
// the carrier's thread, where it happens only if the carrier has not been cut by then. So once `cut`
// returns, nothing more arrives from that worker, not even what was already on its way.
class WorkerSignals : public QObject {
    Q_OBJECT

public:
    ~WorkerSignals() override;

    // On the carrier's thread only.
    void cut() { _cut = true; }

    // From any thread: runs `emission` on the carrier's thread, later, unless the carrier is cut by
    // then; `if_cut` runs there instead when it is.
    template <typename Emission, typename IfCut = void (*)()>
    void post(Emission emission, IfCut if_cut = [] {})
    {
        queue([emission = std::move(emission), if_cut = std::move(if_cut)](bool cut) { cut ? if_cut() : emission(); });
    }

private:
    // Keeps a delivery and asks the carrier's thread to make it, in the order of posting. What a worker
    // hands over travels through a lock of ours, not in a queued call's data: Qt's own locks live in its
    // library, which ThreadSanitizer does not see into, so it could not tell the hand-over is safe.
    void queue(std::function<void(bool cut)> delivery);
    Q_INVOKABLE void _deliver();

    bool _cut = false;
    std::mutex _lock;
    std::deque<std::function<void(bool cut)>> _pending;
};

// A new carrier of type `Signals`, shared between a worker and its owner. Whichever lets go last,
// the carrier is deleted on its own thread, after the emissions already posted to it.
template <typename Signals>
std::shared_ptr<Signals> make_carrier()
{
    return std::shared_ptr<Signals>(new Signals, [](Signals* carrier) { carrier->deleteLater(); });
}

// The flags a worker's thread and its owner share, whatever the work. The thread clears `running` as it
// ends, before its last emission. `paused` is never set once `stop` is: a cancel wins over any later pause.
struct WorkerFlags {
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::atomic<bool> paused{false};
};

// The owner's side of a worker that talks back through a carrier of type `Signals`: starts the work
// once, cuts it loose, says whether it still runs. The worker's thread keeps its own references to
// `_flags` and `_carrier`.
template <typename Signals>
class WorkerHandle {
public:
    WorkerHandle(const WorkerHandle&) = delete;
    WorkerHandle& operator=(const WorkerHandle&) = delete;

    // The worker stops before its next step, and nothing it emits arrives any more. A paused worker
    // wakes up to stop.
    void cancel()
    {
        _flags->stop = true;
        _flags->paused = false;
        _flags->paused.notify_all();
        _carrier->cut();
    }
    // Started and not yet ended.
    bool running() const { return _flags->running; }
    Signals* sig() const { return _carrier.get(); }

protected:
    explicit WorkerHandle(const char* thread_name) : _thread_name(thread_name) {}
    ~WorkerHandle() { cancel(); }

    // Runs `body` on a thread of the worker's own, the first time only.
    void start(std::function<void()> body)
    {
        if (_started)
            return;
        _started = true;
        _flags->running = true;
        worker::start(_thread_name, std::move(body));
    }

    const std::shared_ptr<WorkerFlags> _flags = std::make_shared<WorkerFlags>();
    const std::shared_ptr<Signals> _carrier = make_carrier<Signals>();

private:
    const char* _thread_name;
    bool _started = false;
};
