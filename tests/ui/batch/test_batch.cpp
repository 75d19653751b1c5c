// The batch column: what a drop adds, the run order (sorting and dragging), Clear, and the queue run by the real
// window with real exports, one job after another, a bad file failing alone, and Stop putting the job back.
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/clips.h"
#include "support/gif_reader.h"
#include "ui/batch/batch_panel.h"
#include "ui/main_window.h"
#include "ui/widgets/key_button.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using app::MainWindow;
using batch::BatchPanel;

namespace {

// Joins name and state, as in "b.avi=xong", so that one comparison checks both the run order and
// how each job ended.
QStringList states(const BatchPanel& panel)
{
    QStringList out;
    for (const batch::Job& job : panel.jobs())
        out.append(job.ten() + QLatin1Char('=') + job.trang_thai);
    return out;
}

QStringList names(const BatchPanel& panel)
{
    QStringList out;
    for (const batch::Job& job : panel.jobs())
        out.append(job.ten());
    return out;
}

// Stands in for the window's button maker when a panel is tested alone. It uses only the text, and
// the button comes back without a parent.
widgets::KeyButton* plain_button(const QString&, const QString& text, bool)
{
    auto* button = new widgets::KeyButton(QString(), 10, Qt::white);
    button->setText(text);
    return button;
}

}  // namespace

class TestBatch : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // a and b have 25 frames each and finish quickly; c has 200, so that a test can catch it while
    // it runs.
    QString clip_a, clip_b, clip_c;  // short numbered clips
    QString bad;                     // a text file named like a video

    // The content is plain text whatever the extension says, so such a file serves tests that look
    // only at names, or an export that has to fail.
    QString file(const QString& name) { return clips::text_file(dir.filePath(name), "not a video"); }

private slots:
    void initTestCase()
    {
        qputenv("VELLUMO_CHANNEL", "internal");
        i18n::set_lang(QStringLiteral("en"));
        qApp->setStyleSheet(theme::QSS());
        // One spec serves all three clips, so the frame count is raised only after a and b are
        // made.
        clips::Spec spec = clips::Spec::intra(25);
        spec.extra = {QStringLiteral("-f"), QStringLiteral("avi")};
        clip_a = clips::numbered(dir.filePath(QStringLiteral("a một.avi")), spec);
        clip_b = clips::numbered(dir.filePath(QStringLiteral("b.avi")), spec);
        spec.frames = 200;  // long enough to be stopped halfway
        clip_c = clips::numbered(dir.filePath(QStringLiteral("c long.avi")), spec);
        bad = file(QStringLiteral("broken.mp4"));
    }

    // The sort order is a stored setting that outlives a panel. Without this reset, the "name"
    // order set by the sorting test would carry over into the tests after it.
    void init() { settings::set(QStringLiteral("batch_sort"), QStringLiteral("them")); }

    void a_drop_takes_only_videos_and_each_once()
    {
        BatchPanel panel(plain_button);
        QMimeData mixed;
        mixed.setUrls({QUrl::fromLocalFile(clip_a), QUrl::fromLocalFile(file(QStringLiteral("notes.txt"))),
                       QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(clip_a)});
        // The filter drops the text file and the folder but keeps the repeated clip. Removing
        // duplicates is the job of them(), which leaves one row.
        QCOMPARE(BatchPanel::_videos_in(&mixed), (QStringList{clip_a, clip_a}));
        panel.them(BatchPanel::_videos_in(&mixed));
        QCOMPARE(names(panel), QStringList{QStringLiteral("a một.avi")});
        QMimeData none;
        none.setUrls({QUrl::fromLocalFile(dir.path())});
        QVERIFY(BatchPanel::_videos_in(&none).isEmpty());
        QCOMPARE(panel.counter()->text(), QStringLiteral("1 items · 0 done"));
    }

    void the_sort_and_a_dragged_row_set_the_run_order()
    {
        // Set before the panel is built, so that the panel starts out with this order.
        settings::set(QStringLiteral("batch_sort"), QStringLiteral("name"));
        BatchPanel panel(plain_button);
        const QString b = file(QStringLiteral("b.mp4"));
        const QString a = file(QStringLiteral("A.mov"));
        // Added in reverse order, so the list checked below can only come from sorting, not from
        // the order of arrival.
        panel.them({b});
        panel.them({a});
        QCOMPARE(names(panel), (QStringList{QStringLiteral("A.mov"), QStringLiteral("b.mp4")}));

        // The user drags the last row to the top: that job runs first.
        panel.them({clip_b});
        QCOMPARE(names(panel).last(), QStringLiteral("b.mp4"));
        // Moves the row through the list's model, with no mouse involved. The sorted order A.mov,
        // b.avi, b.mp4 becomes b.mp4, A.mov, b.avi, and jobs() has to follow it.
        QVERIFY(panel.list()->model()->moveRow({}, 2, {}, 0));
        QCOMPARE(names(panel), (QStringList{QStringLiteral("b.mp4"), QStringLiteral("A.mov"), QStringLiteral("b.avi")}));
        // No window is attached here, so the request to run is only recorded. Its first argument
        // is the path of the job to start.
        QSignalSpy asked(&panel, &BatchPanel::xin_chay);
        panel.chay_tiep();
        QCOMPARE(asked.first().first().toString(), b);
    }

    void clear_takes_the_finished_first_then_everything()
    {
        BatchPanel panel(plain_button);
        QStringList paths;
        for (int i = 0; i < 6; ++i)
            paths.append(file(QStringLiteral("v%1.mp4").arg(i)));
        panel.them(paths);
        // A result with an output path and no error counts as done; one with an error and no
        // output counts as failed. Three of the six jobs stay waiting.
        panel.bao_xong(paths[0], QStringLiteral("/x/0.gif"), QString());
        panel.bao_xong(paths[1], QStringLiteral("/x/1.gif"), QString());
        panel.bao_xong(paths[2], QString(), QStringLiteral("AvError: broken"));
        QCOMPARE(panel.counter()->text(), QStringLiteral("6 items · 2 done · 1 failed"));
        // The first call removes the two done and the one failed, leaving the three that wait; the
        // second call finds nothing finished and empties the list.
        panel.don();
        QCOMPARE(panel.jobs().size(), 3);
        QCOMPARE(panel.cho_chay(), 3);
        panel.don();
        QVERIFY(panel.jobs().isEmpty());
        QVERIFY(!panel.clear_button()->isEnabled());
    }

    void the_window_runs_the_queue_one_job_at_a_time()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w._left->show();
        w.batch->show();
        w._pick_preset(QStringLiteral("sd"));
        w.batch->them({clip_a, bad, clip_b});
        // From here the export button acts on the queue. The broken file counts among the 3, since
        // it fails only once its turn comes.
        w._dat_vung(QStringLiteral("hang"));
        QCOMPARE(w.btn_export->text(), QStringLiteral("Export 3 GIFs"));

        // Counted at each request to run: two jobs marked as running at that moment would mean one
        // started before the other had ended.
        int overlapping = 0;
        connect(w.batch, &BatchPanel::xin_chay, &w, [&] {
            int running = 0;
            for (const batch::Job& job : w.batch->jobs())
                running += job.trang_thai == batch::DANG;
            overlapping += running > 1;
        });
        w.export_gif();
        // The export goes on after export_gif() returns, so this wait keeps the event loop turning
        // until the queue is empty.
        QTRY_VERIFY_WITH_TIMEOUT(!w.batch->dang_chay(), 30000);
        QCOMPARE(overlapping, 0);
        QCOMPARE(states(*w.batch), (QStringList{QStringLiteral("a một.avi=xong"), QStringLiteral("broken.mp4=hong"),
                                                QStringLiteral("b.avi=xong")}));
        QCOMPARE(w.batch->jobs()[1].loi, QStringLiteral("cannot read this file"));
        QCOMPARE(w.lbl_toast->text(), QStringLiteral("Exported 2 videos"));
        // Row 1 is the broken file, which has no GIF to read.
        for (const int row : {0, 2}) {
            const QString gif = w.batch->jobs()[row].ra;
            QCOMPARE(QFileInfo(gif).absolutePath(), QFileInfo(settings::gif_dir()).absoluteFilePath());
            const gif_reader::Gif read = gif_reader::read(gif);
            QVERIFY(!read.frames.isEmpty());
            QCOMPARE(read.frames.first().height(), 144);  // the "sd" preset never enlarges a 144-line source
        }
        QVERIFY(w.clips.isEmpty());  // Export sends nothing to the board
    }

    void stop_puts_the_running_job_back()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w._left->show();
        w.batch->show();
        w.batch->them({clip_a, clip_c, clip_b});
        w._dat_vung(QStringLiteral("hang"));
        w.export_gif();
        // The second job runs only after the first has ended, so at this point a is finished, c is
        // under way and b has not started.
        QTRY_VERIFY_WITH_TIMEOUT(w.batch->jobs()[1].trang_thai == batch::DANG, 20000);
        QCOMPARE(w.btn_export->text(), QStringLiteral("Stop"));
        // The same call that starts the queue stops it while it runs. The states are compared with
        // no wait in between, so the job must be back in the queue when the call returns.
        w.export_gif();
        QCOMPARE(states(*w.batch), (QStringList{QStringLiteral("a một.avi=xong"), QStringLiteral("c long.avi=cho"),
                                                QStringLiteral("b.avi=cho")}));
        QCOMPARE(w.batch->jobs()[1].phan_tram, 0);
        QVERIFY(!w.batch->dang_chay());
        // One job did finish, but a stopped queue must not announce itself as completed.
        QVERIFY(w.lbl_toast->text() != QStringLiteral("Exported 1 videos"));
        QCOMPARE(w.btn_export->text(), QStringLiteral("Export 2 GIFs"));
    }
};

QTEST_MAIN(TestBatch)
#include "test_batch.moc"
