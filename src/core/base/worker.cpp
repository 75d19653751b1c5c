#include "core/base/worker.h"

#include <QMetaObject>
#include <QtGlobal>
#include <thread>

#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
#include <pthread.h>
#endif

namespace worker {

void start(const char* name, std::function<void()> body)
{
    std::thread([name, body = std::move(body)] {
#if defined(Q_OS_LINUX)
        pthread_setname_np(pthread_self(), name);
#elif defined(Q_OS_MACOS)
        pthread_setname_np(name);
#else
        Q_UNUSED(name);
#endif
        body();
    }).detach();
}

}  // namespace worker

WorkerSignals::~WorkerSignals()
{
    // A carrier deleted before its last deliveries ran (its deletion sent at the end of a run) drops them;
    // the lock orders their making before their end.
    const std::lock_guard<std::mutex> hold(_lock);
    _pending.clear();
}

void WorkerSignals::queue(std::function<void(bool cut)> delivery)
{
    {
        const std::lock_guard<std::mutex> hold(_lock);
        _pending.push_back(std::move(delivery));
    }
    QMetaObject::invokeMethod(this, "_deliver", Qt::QueuedConnection);
}

void WorkerSignals::_deliver()
{
    std::function<void(bool cut)> delivery;
    {
        const std::lock_guard<std::mutex> hold(_lock);
        delivery = std::move(_pending.front());
        _pending.pop_front();
    }
    delivery(_cut);
}
