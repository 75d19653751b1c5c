// The GIF built ahead while the marked cut rests, on a real window with real encoding: built once, stopped and
// built anew on a change, the very bytes an export of the cut makes, waited for (never built twice) by Copy and
// Export, held while playback or a drag runs, and nothing built while it is off or the window is away.
#include "core/export/export_thread.h"
#include "core/export/store_fill.h"
#include "platform/clipboard.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "support/clips.h"
#include "support/export_runs.h"
#include "support/threads.h"
#include "ui/main_window.h"
#include "ui/output/ahead_build.h"
#include "ui/output/size_prediction.h"
#include "ui/widgets/key_button.h"
#include "ui/widgets/the_dang_chay.h"
#include "ui/widgets/timeline.h"
#include "answer_dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

using app::AheadBuild;
using app::SizePrediction;
using app::MainWindow;

namespace {

constexpr int BUILD_MS = 60000;

#ifdef Q_OS_LINUX
// Processor time used so far by the threads of the background class (the build's), in clock ticks.
long long background_ticks()
{
    long long ticks = 0;
    for (const threads::Thread& thread : threads::all())
        if (sched_getscheduler(thread.tid) == SCHED_IDLE)
            ticks += thread.ticks;
    return ticks;
}
#endif

}  // namespace

class TestAheadBuild : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;  // 4 s of a moving test picture, 1280×720 at 25 fps: a build takes a while
    std::unique_ptr<MainWindow> w;

    // The window's build ahead.
    app::AheadBuild& ahead() const { return *w->findChild<app::AheadBuild*>(); }

    // Opens the clip and marks 2 s of it.
    void mark()
    {
        w->load(clip);
        w->_pick_preset(QStringLiteral("fhd"));
        w->timeline->set_in(25);
        w->timeline->set_out(74);
        w->_sync_readout();
    }

    // Waits for the build ahead to start; the running worker.
    std::shared_ptr<ExportThread> started()
    {
        QElapsedTimer clock;
        clock.start();
        while (!ahead().running() && !w->_preview_fresh() && clock.elapsed() < BUILD_MS)
            QTest::qWait(2);
        return ahead().running();
    }

    bool built()
    {
        QElapsedTimer clock;
        clock.start();
        while (!w->_preview_fresh() && clock.elapsed() < BUILD_MS)
            QTest::qWait(10);
        return w->_preview_fresh();
    }

    // The GIF a plain export of the window's cut makes now.
    QByteArray exported()
    {
        const QString path = dir.filePath(QStringLiteral("plain export.gif"));
        ExportThread(w->cut().job(), path).run();
        const QByteArray bytes = export_runs::file_bytes(path);
        QFile::remove(path);
        return bytes;
    }

    // Playback (backwards with the reverse switch on) or a drag on the timeline, started or ended.
    void keep_busy(const QString& how, bool on)
    {
        if (how == QLatin1String("drag")) {
            on ? w->_pause_for_scrub() : w->_end_scrub();
            return;
        }
        if (on != w->playing)
            w->toggle_play();
        // Backwards, playback starts once the reverse cache is built.
        QTRY_VERIFY_WITH_TIMEOUT(w->playing == on, BUILD_MS);
    }

    // Whether `running` holds still: no progress, and its threads use no processor time for a while.
    bool holds_still(const std::shared_ptr<ExportThread>& running)
    {
        QSignalSpy progress(running->sig(), &ExportSignals::progress);
        QElapsedTimer clock;
        clock.start();
        // The readout's sample build runs in the background class too, and does not wait for playback; what the
        // build said before the pause is still on its way.
        const auto sampling = [this] { return w->findChild<app::SizePrediction*>()->sampling(); };
        int heard = -1;
        while ((sampling() || heard != progress.count()) && clock.elapsed() < BUILD_MS) {
            heard = progress.count();
            QTest::qWait(200);
        }
#ifdef Q_OS_LINUX
        const long long ticks = background_ticks();
#endif
        QTest::qWait(AheadBuild::REST_MS);
        bool still = progress.count() == heard && running->is_paused() && !w->_preview_fresh();
#ifdef Q_OS_LINUX
        still = still && background_ticks() - ticks <= 2;
#endif
        return still;
    }

    // GIFs in the cache named as a copy of the cut is.
    int named_copies() const
    {
        return QDir(settings::folders().CACHE_DIR)
            .entryList({QFileInfo(encoder::suggest_name(clip, w->st)).completeBaseName() + QStringLiteral("*.gif")})
            .size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        i18n::set_lang(QStringLiteral("en"));
        clip = dir.filePath(QStringLiteral("ahead clip.mp4"));
        QCOMPARE(clips::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=1280x720:rate=25:duration=4"), QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"), clip}),
                 QString());
    }

    void init()
    {
        settings::set(QStringLiteral("prepare_ahead"), true);
        w = std::make_unique<MainWindow>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        for (const QFileInfo& gif : QDir(settings::folders().CACHE_DIR).entryInfoList({QStringLiteral("*.gif")}))
            QFile::remove(gif.absoluteFilePath());
    }

    void cleanup()
    {
        if (w && w->export_thread)
            w->_huy_ngay();
        w.reset();
    }

    void a_cut_that_rests_is_built_once()
    {
        mark();
        QVERIFY(ahead().resting());
        QVERIFY(!ahead().running());  // nothing before the rest
        QVERIFY(built());
        // In the background: the window never turned busy, and the readout gives the exact size.
        QVERIFY(!w->export_thread);
        QVERIFY(!w->pill->isVisible());
        QVERIFY(!w->rows[QStringLiteral("est")]->text().startsWith(QStringLiteral("~ ")));
        const QDateTime made = QFileInfo(w->_preview_path).lastModified();
        QTest::qWait(3 * AheadBuild::REST_MS);
        QVERIFY(!ahead().running());
        QVERIFY(!ahead().resting());  // an idle window with its GIF built runs no timer of this
        QCOMPARE(QFileInfo(w->_preview_path).lastModified(), made);
    }

    void the_build_runs_in_the_background_class()
    {
#ifndef Q_OS_LINUX
        QSKIP("only Linux has the background class");
#endif
        mark();
        QVERIFY(started());
        // The build's own thread, the engine's pool and the decoder's threads, once they are there.
        QElapsedTimer clock;
        clock.start();
        int idle = 0;
        while (ahead().running() && idle < 3 && clock.elapsed() < BUILD_MS) {
            idle = 0;
            for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                idle += sched_getscheduler(task.toInt()) == SCHED_IDLE ? 1 : 0;
            QTest::qWait(5);
        }
        QVERIFY2(idle >= 3, qPrintable(QString::number(idle)));
        QCOMPARE(sched_getscheduler(0), SCHED_OTHER);  // the interface thread is not one of them
    }

    void a_change_during_the_build_cancels_it_and_builds_the_new_one()
    {
        mark();
        const std::shared_ptr<ExportThread> first = started();
        QVERIFY(first);
        w->_on_quality_slider(w->st.quality + 20);
        QVERIFY(first->is_cancelled());
        QVERIFY(!ahead().running());  // the new cut rests first
        QVERIFY(built());
        QVERIFY(ahead().running() != first);
        QVERIFY(*w->_preview_done == w->cut().job());
        QCOMPARE(export_runs::file_bytes(w->_preview_path), exported());
    }

    // The pictures decoded for a cut serve every quality of the same stretch: the next build and a Copy at once
    // read them instead of decoding again, and still make the bytes an export makes.
    void a_change_of_quality_alone_reads_the_pictures_kept()
    {
        mark();
        QVERIFY(built());
        const std::shared_ptr<StoreFill> kept = ahead().whole_pictures(w->cut().job());
        QVERIFY(kept);
        w->_on_quality_slider(w->st.quality - 30);
        QCOMPARE(ahead().pictures(w->cut().job()), kept);
        QVERIFY(built());
        QCOMPARE(export_runs::file_bytes(w->_preview_path), exported());
        QCOMPARE(ahead().whole_pictures(w->cut().job()), kept);

        w->_on_quality_slider(w->st.quality + 10);
        w->copy_gif();  // at once: before any build ahead of it
        QVERIFY(w->export_thread);
        QTRY_VERIFY_WITH_TIMEOUT(!w->export_thread, BUILD_MS);
        QCOMPARE(export_runs::file_bytes(clipboard::current_file()), exported());

        // Another stretch has pictures of its own.
        w->timeline->set_out(60);
        QVERIFY(built());
        QVERIFY(ahead().whole_pictures(w->cut().job()) != kept);
        QCOMPARE(export_runs::file_bytes(w->_preview_path), exported());
    }

    // Where the cores are few, the readout's sample would only hold the build back: it waits for the exact size.
    void on_few_cores_the_readout_waits_for_the_build()
    {
#ifndef Q_OS_LINUX
        QSKIP("sets the interface thread's processor affinity");
#else
        cpu_set_t all;
        QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int core = 0, kept = 0; core < CPU_SETSIZE && kept < 2; ++core)
            if (CPU_ISSET(core, &all)) {
                CPU_SET(core, &two);
                ++kept;
            }
        QCOMPARE(sched_setaffinity(0, sizeof two, &two), 0);
        const auto restored = qScopeGuard([&all] { sched_setaffinity(0, sizeof all, &all); });
        mark();
        QVERIFY(started());
        QTest::qWait(SizePrediction::DELAY_MS);
        QVERIFY(!w->findChild<SizePrediction*>()->sampling());
        if (!w->_preview_fresh())
            QVERIFY(w->rows[QStringLiteral("est")]->text().startsWith(QStringLiteral("~ ")));
        QVERIFY(built());
        QVERIFY(!w->rows[QStringLiteral("est")]->text().startsWith(QStringLiteral("~ ")));
#endif
    }

    // Torn down without being closed, the window leaves no build and no pictures running.
    void a_window_torn_down_stops_its_build()
    {
        mark();
        std::shared_ptr<ExportThread> running = started();
        QVERIFY(running);
        const std::weak_ptr<StoreFill> pictures = ahead().pictures(w->cut().job());
        QVERIFY(!pictures.expired());
        w.reset();
        QVERIFY(running->is_cancelled());
        QTRY_VERIFY_WITH_TIMEOUT(running.use_count() == 1, BUILD_MS);
        running.reset();  // it holds the pictures too
        // The readout's sample, which reads them as well, stopped with the window.
        QTRY_VERIFY_WITH_TIMEOUT(pictures.expired(), BUILD_MS);
    }

    void copy_after_the_build_copies_what_an_export_makes()
    {
        mark();
        QVERIFY(built());
        w->copy_gif();
        QVERIFY(!w->export_thread);  // no encode: the copy is on the clipboard now
        const QString named = clipboard::current_file();
        QCOMPARE(QFileInfo(named).fileName(), encoder::suggest_name(clip, w->st));
        QCOMPARE(export_runs::file_bytes(named), exported());
    }

    void copy_during_the_build_waits_for_it_and_copies_once_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("running") << false;
        QTest::newRow("held by playback") << true;
    }
    void copy_during_the_build_waits_for_it_and_copies_once()
    {
        QFETCH(bool, held);
        mark();
        const std::shared_ptr<ExportThread> running = started();
        QVERIFY(running);
        if (held) {
            w->toggle_play();
            QVERIFY(running->is_paused());
        }
        w->copy_gif();
        // The build ahead became the window's own: its progress in the pill, Copy turned into Cancel; held, it
        // goes on at once, since the user waits for it now.
        QCOMPARE(w->export_thread, running);
        QVERIFY(!running->is_paused());
        QVERIFY(!ahead().running());
        QVERIFY(w->pill->isVisible());
        QCOMPARE(w->btn_copy->text(), QStringLiteral("Cancel"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->export_thread, BUILD_MS);
        QVERIFY(!running->is_cancelled());
        QVERIFY(w->_preview_fresh());
        QCOMPARE(named_copies(), 1);
        QCOMPARE(export_runs::file_bytes(clipboard::current_file()), export_runs::file_bytes(w->_preview_path));
        QCOMPARE(export_runs::file_bytes(w->_preview_path), exported());
        QTest::qWait(2 * AheadBuild::REST_MS);
        QVERIFY(!ahead().running());  // built once
    }

    void playback_and_drags_come_first_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("playing") << "play";
        QTest::newRow("playing backwards") << "reverse";
        QTest::newRow("dragging on the timeline") << "drag";
    }
    // While the view plays or follows a drag no build starts, and a running one holds still where it is; when
    // they end it goes on from there to the bytes an export makes.
    void playback_and_drags_come_first()
    {
        QFETCH(QString, how);
        mark();
        if (how == QLatin1String("reverse"))
            w->_set_reverse(true);
        keep_busy(how, true);
        QTest::qWait(2 * AheadBuild::REST_MS);
        QVERIFY(!ahead().running());
        keep_busy(how, false);
        const std::shared_ptr<ExportThread> running = started();
        QVERIFY(running);  // after the rest that follows
        QSignalSpy done(running->sig(), &ExportSignals::done);

        keep_busy(how, true);
        QVERIFY(holds_still(running));
        keep_busy(how, false);
        QVERIFY(!running->is_paused());
        QVERIFY(built());
        QCOMPARE(done.count(), 1);  // that very build ended it: nothing started over
        QCOMPARE(export_runs::file_bytes(w->_preview_path), exported());
    }

    void a_change_while_the_build_is_held_leaves_nothing()
    {
        mark();
        const std::shared_ptr<ExportThread> running = started();
        QVERIFY(running);
        w->toggle_play();
        QVERIFY(running->is_paused());
        w->_on_quality_slider(w->st.quality + 20);
        QVERIFY(running->is_cancelled());
        // Cut loose, it ends once its run has let go of its threads and files.
        QTRY_VERIFY_WITH_TIMEOUT(running.use_count() == 1, BUILD_MS);
        QCOMPARE(QDir(settings::folders().CACHE_DIR).entryList({QStringLiteral("preview*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void export_during_the_build_waits_for_it()
    {
        mark();
        const std::shared_ptr<ExportThread> running = started();
        QVERIFY(running);
        const QString target = dir.filePath(QStringLiteral("đã xuất.gif"));
        QVERIFY(answer_dialogs::with_save_dialog([this] { w->export_gif(); }, target));
        if (w->export_thread)
            QCOMPARE(w->export_thread, running);  // unless the build ended while the dialog was up
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target) && !w->export_thread, BUILD_MS);
        QCOMPARE(export_runs::file_bytes(target), export_runs::file_bytes(w->_preview_path));
        QVERIFY(w->_preview_fresh());
    }

    void a_copy_of_another_cut_stops_the_build()
    {
        mark();
        const std::shared_ptr<ExportThread> running = started();
        QVERIFY(running);
        w->timeline->set_out(60);
        w->copy_gif();
        QVERIFY(running->is_cancelled());
        QVERIFY(w->export_thread && w->export_thread != running);
        QTRY_VERIFY_WITH_TIMEOUT(!w->export_thread, BUILD_MS);
        QCOMPARE(export_runs::file_bytes(clipboard::current_file()), exported());
    }

    void nothing_is_built_ahead_while_it_is_off_or_away_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("preference off") << "off";
        QTest::newRow("window hidden") << "hidden";
        QTest::newRow("window minimised") << "minimised";
    }

    void nothing_is_built_ahead_while_it_is_off_or_away()
    {
        QFETCH(QString, why);
        if (why == QLatin1String("off"))
            settings::set(QStringLiteral("prepare_ahead"), false);
        mark();
        const std::shared_ptr<ExportThread> running = why == QLatin1String("off") ? nullptr : started();
        if (why == QLatin1String("hidden"))
            w->hide();
        else if (why == QLatin1String("minimised"))
            w->setWindowState(Qt::WindowMinimized);
        if (running)
            QVERIFY(running->is_cancelled());  // a build that runs stops when the window goes away
        QTest::qWait(3 * AheadBuild::REST_MS);
        QVERIFY(!ahead().running());
        QVERIFY(!w->_preview_fresh());

        // Back: turned on again, or on the screen again, the cut is built.
        if (why == QLatin1String("off")) {
            settings::set(QStringLiteral("prepare_ahead"), true);
            ahead().look();
        } else {
            w->setWindowState(Qt::WindowNoState);
            w->show();
        }
        QVERIFY(built());
    }
};

QTEST_MAIN(TestAheadBuild)
#include "test_ahead_build.moc"
