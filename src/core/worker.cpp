/*
 * Runs a body on a detached thread named `name`, which is captured as a bare pointer and must stay
 * valid until the thread has used it.
 */
#include "worker.h"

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
