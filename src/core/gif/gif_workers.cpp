/*
 * Starts queued jobs in the order pushed, on a fixed set of threads that sleep while the queue is
 * empty.
 */
#include "core/gif/gif_workers.h"

namespace gif {

Workers::Workers(int count)
{
    try {
        for (int i = 0; i < count; ++i)
            _threads.emplace_back([this] { serve(); });
    } catch (...) {
        join();  // a thread the system would not start: the ones started end before the error goes on
        throw;
    }
}

void Workers::join()
{
    {
        const std::lock_guard guard(_lock);
        // Set under the lock: otherwise a thread about to sleep could miss the wake-up and never
        // be joined.
        _stop = true;
    }
    _wake.notify_all();
    for (std::thread& thread : _threads)
        if (thread.joinable())
            thread.join();
}

void Workers::push(std::function<void()> job)
{
    {
        const std::lock_guard guard(_lock);
        _jobs.push(std::move(job));
    }
    _wake.notify_one();
}

void Workers::serve()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(_lock);
            _wake.wait(guard, [this] { return _stop || !_jobs.empty(); });
            // Stopping alone does not end a thread: jobs still queued are run first.
            if (_jobs.empty())
                return;
            job = std::move(_jobs.front());
            _jobs.pop();
        }
        job();
    }
}

}  // namespace gif
