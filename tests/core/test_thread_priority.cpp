// The background class: a thread put there takes the threads it starts with it, and the others stay as they were.
#include "core/base/thread_priority.h"

#include <QTest>
#include <thread>

class TestThreadPriority : public QObject {
    Q_OBJECT

private slots:
    void threads_started_in_the_background_stay_there()
    {
#ifndef Q_OS_LINUX
        QSKIP("only Linux has the background class");
#endif
        bool lowered = false, own = false, child = false, raised = false, child_after = true;
        std::thread([&] {
            lowered = thread_priority::to_background();
            own = thread_priority::in_background();
            std::thread([&] {
                child = thread_priority::in_background();
                // Leaving the class takes a right the session may not have; when it is granted, nothing stays.
                raised = thread_priority::raise_all();
                child_after = thread_priority::in_background();
            }).join();
        }).join();
        QVERIFY(lowered);
        QVERIFY(own);
        QVERIFY(child);
        QVERIFY(!thread_priority::in_background());  // the thread that started them is untouched
        if (raised)
            QVERIFY(!child_after);
    }
};

QTEST_GUILESS_MAIN(TestThreadPriority)
#include "test_thread_priority.moc"
