// The threads of this process as Linux's /proc tells them: a test that pauses work checks that its threads sleep
// and use no processor time.
#pragma once

#include <QList>

namespace threads {

struct Thread {
    int tid = 0;
    char state = '?';     // 'R' running, 'S' asleep, …
    long long ticks = 0;  // processor time used, user and system, in clock ticks
};

// Every thread of this process now; none where there is no /proc.
QList<Thread> all();

}  // namespace threads
