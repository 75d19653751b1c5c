#include "core/base/thread_priority.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <QDir>
#include <sched.h>
#endif

namespace thread_priority {

#ifdef Q_OS_LINUX

// The kernel's calls, on the calling thread (0), not pthread's: glibc keeps a thread's policy in a cache of its own
// that does not see raise_all change it from another thread.
bool to_background()
{
    const sched_param none{};
    return sched_setscheduler(0, SCHED_IDLE, &none) == 0;
}

bool in_background()
{
    return sched_getscheduler(0) == SCHED_IDLE;
}

bool raise_all()
{
    bool all = true;
    const sched_param none{};
    // The kernel's own list of this process's threads: the build's pool and FFmpeg's threads have no handle of ours.
    for (const QString& name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t tid = name.toInt(&number);
        if (number && sched_getscheduler(tid) == SCHED_IDLE && sched_setscheduler(tid, SCHED_OTHER, &none) != 0)
            all = false;
    }
    return all;
}

#else

bool to_background()
{
    return false;
}

bool in_background()
{
    return false;
}

bool raise_all()
{
    return true;
}

#endif

}  // namespace thread_priority
