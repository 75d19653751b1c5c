// The update workers' signal carrier delivers what a plain thread emits on the interface thread.
#include "ui/update_signals.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <thread>

// A plain std::thread emits the carrier's four signals, and slots bound to a receiver on the
// test's thread record what arrives and where. Since the emitting thread is not the receiver's, Qt
// queues the calls until the event loop runs. The order and the arguments must survive that queue.
class TestUpdateSignals : public QObject {
    Q_OBJECT

private slots:
    void a_worker_reaches_the_interface_thread()
    {
        app::UpdateSignals carrier;
        QList<QThread*> threads;
        QStringList seen;
        QObject receiver;
        // Needs no lock, because the slots run on the receiver's thread and the worker never
        // touches the two lists.
        const auto note = [&](const QString& what) {
            threads << QThread::currentThread();
            seen << what;
        };
        connect(&carrier, &app::UpdateSignals::result, &receiver,
                [&](const QVariant& release, const QString& text) { note(release.toString() + ' ' + text); });
        connect(&carrier, &app::UpdateSignals::progress, &receiver,
                [&](qint64 done, qint64 total) { note(QStringLiteral("%1/%2").arg(done).arg(total)); });
        connect(&carrier, &app::UpdateSignals::failed, &receiver, [&](const QString& text) { note(text); });
        connect(&carrier, &app::UpdateSignals::done, &receiver, [&] { note(QStringLiteral("done")); });

        std::thread worker([&carrier] {
            emit carrier.result(QStringLiteral("3.7.19"), QStringLiteral("new"));
            emit carrier.progress(512, 1024);
            emit carrier.failed(QStringLiteral("Error: offline"));
            emit carrier.done();
        });
        // Once joined, the worker has emitted everything, yet this thread has run no event loop,
        // so the calls are still waiting.
        worker.join();
        QVERIFY(seen.isEmpty());  // nothing runs on the worker
        QTRY_COMPARE(seen.size(), 4);
        QCOMPARE(seen, (QStringList{"3.7.19 new", "512/1024", "Error: offline", "done"}));
        for (QThread* thread : threads)
            QCOMPARE(thread, QCoreApplication::instance()->thread());
    }
};

// A core application is enough: it supplies the event loop and needs no display.
QTEST_GUILESS_MAIN(TestUpdateSignals)
#include "test_update_signals.moc"
