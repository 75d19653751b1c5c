/*
 * Threads take jobs from one locked queue, oldest first, and sleep while it is empty. A loop
 * queues helpers that claim indices from a shared counter, and the caller claims too. Completion
 * is counted per index, so a loop does not wait for helpers still queued.
 */
#include "gif_workers.h"

#include <atomic>
#include <exception>

namespace gif {

Workers::Workers(int count)
{
    for (int i = 0; i < count; ++i)
        _threads.emplace_back([this] { serve(); });
}

Workers::~Workers()
{
    {
        const std::lock_guard guard(_lock);
        _stop = true;
    }
    _wake.notify_all();
    for (std::thread& thread : _threads)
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
            // After a stop, a thread leaves only once the queue is empty, so jobs already queued
            // still run.
            if (_jobs.empty())
                return;
            job = std::move(_jobs.front());
            _jobs.pop();
        }
        job();
    }
}

void Workers::for_each(int n, const std::function<void(int)>& body)
{
    // Shared by the caller and the helpers; the helpers may start after the loop is over and then find
    // nothing left to claim.
    struct Loop {
        std::atomic<int> next{0};
        std::atomic<int> finished{0};
        std::mutex lock;
        std::condition_variable all_done;
        std::exception_ptr failure;
    };
    auto loop = std::make_shared<Loop>();
    // `body` is held by reference: a helper starting after the return claims an index of at least
    // n and never touches it.
    auto work = [loop, n, &body] {
        for (int i = loop->next++; i < n; i = loop->next++) {
            try {
                body(i);
            } catch (...) {
                const std::lock_guard guard(loop->lock);
                if (!loop->failure)
                    loop->failure = std::current_exception();
            }
            if (++loop->finished == n) {
                // Taking the lock keeps the notification from falling between the caller's check
                // and its sleep.
                const std::lock_guard guard(loop->lock);
                loop->all_done.notify_all();
            }
        }
    };
    // The caller takes a share: 8 threads and n = 3 give two helpers.
    const int helpers = std::min(count(), n - 1);
    for (int i = 0; i < helpers; ++i)
        push(work);
    work();
    std::unique_lock guard(loop->lock);
    loop->all_done.wait(guard, [&] { return loop->finished.load() == n; });
    if (loop->failure)
        std::rethrow_exception(loop->failure);
}

}  // namespace gif
