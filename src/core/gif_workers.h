// A fixed set of threads for the GIF engine: tasks with futures, and loops split over the threads in which
// the caller takes part, so a loop started while every thread is busy still finishes on the caller alone.
#pragma once

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace gif {

class Workers {
public:
    // `count` threads besides the caller; 0 runs everything on the caller.
    explicit Workers(int count);
    // Waits for the tasks already queued, then ends the threads.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int count() const { return static_cast<int>(_threads.size()); }

    // Runs `task` on a thread of the set; the future carries its result or its exception.
    template <typename F>
    auto submit(F task) -> std::future<decltype(task())>
    {
        using Result = decltype(task());
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = packaged->get_future();
        if (_threads.empty())
            (*packaged)();
        else
            push([packaged] { (*packaged)(); });
        return result;
    }

    // Calls body(i) for every i in [0, n), on the threads and the caller; returns when all are done and
    // rethrows the first exception.
    void for_each(int n, const std::function<void(int)>& body);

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
