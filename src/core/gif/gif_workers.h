// A fixed set of threads for the GIF engine, taking tasks in the order they were queued: a task may wait for
// one queued before it, which is then running or done.
#pragma once

#include "core/base/error.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <queue>
#include <thread>
#include <type_traits>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

namespace gif {

// A task's result; an allocation that failed inside it as the program's "out of memory" error.
template <typename Future>
auto worded(Future& result) -> decltype(result.get())
{
    try {
        return result.get();
    } catch (const std::bad_alloc&) {
        throw vellumo::AvError(AVERROR(ENOMEM));
    }
}

class Workers {
public:
    // `count` threads besides the caller; 0 runs everything on the caller.
    explicit Workers(int count);
    // Waits for the tasks already queued, then ends the threads.
    ~Workers() { join(); }
    // The same, at once; no task can be queued after it.
    void join();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int count() const { return static_cast<int>(_threads.size()); }

    // Runs `task` on a thread of the set; the future carries its result or its exception. The task and
    // what it holds are freed once it has run, not kept as long as its future.
    template <typename F>
    auto submit(F task) -> std::future<decltype(task())>
    {
        using Result = decltype(task());
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> result = promise->get_future();
        auto run = [promise, task = std::move(task)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    task();
                    promise->set_value();
                } else {
                    promise->set_value(task());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        };
        if (_threads.empty())
            run();
        else
            push(std::move(run));
        return result;
    }

private:
    void push(std::function<void()> job);
    void serve();

    std::mutex _lock;
    std::condition_variable _wake;
    std::queue<std::function<void()>> _jobs;
    bool _stop = false;
    std::vector<std::thread> _threads;
};

}  // namespace gif
