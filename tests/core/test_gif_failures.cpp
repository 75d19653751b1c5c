// Vellumo's GIF engine when something fails: a task that fails inside the engine ends the export in words
// (an allocation that failed as "out of memory"), every task still queued runs out before the engine goes,
// and a size whose frames cannot fit in memory is refused before anything starts.
#include "core/base/error.h"
#include "core/export/export_sink.h"
#include "core/export/export_thread.h"
#include "core/gif/gif_engine.h"
#include "core/gif/gif_memory.h"
#include "support/clips.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <new>

// Drives the engine, the memory check and a whole export job into failure, and compares the words
// each one reports. The first test feeds tasks straight to an engine, the second calls the memory
// functions with made-up limits, and the third runs a job on a real clip. They share one temporary
// directory, so every file name in it must differ.
class TestGifFailures : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    void a_failing_task_ends_the_pass_in_words_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("failing");  // which frame's picture fails
        QTest::addColumn<bool>("null_picture");
        QTest::newRow("first frame, allocation throws") << false << 4 << 0 << false;
        QTest::newRow("a later frame, allocation throws") << false << 4 << 5 << false;
        QTest::newRow("an image that could not be allocated") << false << 4 << 3 << true;
        QTest::newRow("reversed") << true << 4 << 7 << false;
        QTest::newRow("no worker threads") << false << 0 << 2 << false;
    }
    void a_failing_task_ends_the_pass_in_words()
    {
        QFETCH(bool, reverse);
        QFETCH(int, threads);
        QFETCH(int, failing);
        QFETCH(bool, null_picture);
        encoder::Settings settings;
        settings.engine = encoder::Engine::vellumo;
        settings.reverse = reverse;
        const QSize size(64, 36);
        // The row's tag is part of the name, so a file left by one row cannot upset the existence
        // check of another.
        const QString gif = _dir.filePath(QStringLiteral("hỏng %1.gif").arg(QTest::currentDataTag()));
        // Atomic because worker threads may raise it, and declared outside the block below because
        // tasks hold a reference to it until the engine is gone.
        std::atomic<int> made{0};
        // Stays empty if nothing is thrown, which then fails the comparison after the block.
        QString key;
        {
            gif::Engine engine(gif, size, engine_options(settings), 12, gif_timing::Timing::of(settings.fps, 12 / settings.fps), threads);
            // The failure may surface in a later take() or only in end_pass(), so both stand
            // inside the try.
            try {
                for (int i = 0; i < 12; ++i) {
                    engine.take(0, [&made, i, failing, null_picture, size]() -> QImage {
                        // Counted before the failure, so the failing task counts itself: with
                        // failing = 5 at least 6 tasks have started.
                        ++made;
                        if (i == failing && null_picture)
                            return QImage();
                        if (i == failing)
                            throw std::bad_alloc();
                        QImage picture(size, QImage::Format_RGB888);
                        picture.fill(Qt::darkCyan);
                        return picture;
                    });
                }
                engine.end_pass(0);
            } catch (const vellumo::Error& error) {
                key = error.words().key;
                QCOMPARE(error.report(), QStringLiteral("AvError: Hết bộ nhớ (Cannot allocate memory)"));
            }
        }  // the engine goes with tasks that may still be queued: none may outlive it, none may throw here
        QCOMPARE(key, QStringLiteral("err.no_memory"));
        QVERIFY(made >= failing + 1);
        QVERIFY(!QFileInfo::exists(gif));
    }

    void a_size_that_cannot_fit_is_refused_up_front()
    {
        const QSize size(20000, 12000);
        const std::uint64_t needed = gif::memory_needed(size, 10);
        // The cast comes first because 20000 × 12000 × 3 × 10 is 7,200,000,000, more than an int
        // holds.
        QVERIFY(needed > std::uint64_t(size.width()) * size.height() * 3 * 10);  // a picture a worker at least
        // Exactly the needed amount is enough and must not throw; one less, below, must.
        gif::require_memory(size, 10, needed);
        try {
            gif::require_memory(size, 10, needed - 1);
            QFAIL("a size beyond what can be had was accepted");
        } catch (const vellumo::Error& error) {
            QCOMPARE(error.words().key, QStringLiteral("err.too_big"));
            QVERIFY2(error.message().startsWith(QStringLiteral("Không đủ bộ nhớ cho GIF cỡ 20000×12000: cần khoảng ")),
                     qPrintable(error.message()));
        }
    }

    void an_export_too_big_for_memory_fails_before_writing()
    {
        clips::Spec spec;
        // The same 10:1 shape as the export size. One RGB picture of 163840 × 16384 alone takes
        // about 8 GB.
        spec.size = QSize(640, 64);
        spec.frames = 5;
        const QString clip = clips::numbered(_dir.filePath(QStringLiteral("dải rộng.mp4")), spec);
        encoder::Settings settings;
        settings.engine = encoder::Engine::vellumo;
        settings.height = 16384;  // 10:1: 163840 wide, far beyond any machine's memory
        settings.width = 163840;
        const QString gif = _dir.filePath(QStringLiteral("quá lớn.gif"));
        ExportThread job(clip, gif, 0.0, 0.2, settings);
        QString failure;
        vellumo::Words words;
        // Without a context object the lambda runs directly in the emitting thread, so no event
        // loop is needed to deliver the signal.
        QObject::connect(job.sig(), &ExportSignals::failed, [&](const QString& message, const vellumo::Words& w) {
            failure = message;
            words = w;
        });
        // Calling run() instead of start() does the job on this thread, so its result can be
        // checked on the next line.
        job.run();
        QCOMPARE(words.key, QStringLiteral("err.too_big"));
        QVERIFY2(failure.startsWith(QStringLiteral("Error: Không đủ bộ nhớ cho GIF cỡ 163840×16384: cần khoảng ")), qPrintable(failure));
        QVERIFY(!QFileInfo::exists(gif));
    }
};

QTEST_GUILESS_MAIN(TestGifFailures)
#include "test_gif_failures.moc"
