// Reverse playback on the real window: the marked range shown backwards from the cache, frame by frame, the start
// at OUT, loop and stop, a cache reused while the range stands and rebuilt when it moves, and the toast of a range
// too long for the memory budget.
#include "support/clips.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"
#include "ui/window_internals.h"
#include "window_fixture.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using app::MainWindow;

class TestReversePlayback : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;  // 60 numbered frames at 25 fps
    std::unique_ptr<MainWindow> w;

    [[nodiscard]] bool open_with_range(int in, int out)
    {
        w->load(clip);
        if (!fixture::wait_for_frame(*w, 0))
            return false;
        w->seek(in);
        w->mark_in();
        w->seek(out);
        w->mark_out();
        return true;
    }

    // The numbers the view shows at each play tick until playback stops.
    QList<int> shown_until_stopped()
    {
        QList<int> shown;
        const auto tick = connect(w->play_timer, &QTimer::timeout, w.get(), [&] {
            const int number = fixture::shown_number(*w);
            if (shown.isEmpty() || shown.last() != number)
                shown.append(number);
        });
        const bool stopped = QTest::qWaitFor([&] { return !w->playing && !shown.isEmpty(); }, 10000);
        Q_UNUSED(stopped);  // the caller compares what was shown
        disconnect(tick);
        return shown;
    }

private slots:
    void initTestCase()
    {
        fixture::init_run();
        clips::Spec spec = clips::Spec::intra(60);
        spec.extra = {QStringLiteral("-f"), QStringLiteral("avi")};
        clip = clips::numbered(dir.filePath(QStringLiteral("ngược lại.avi")), spec);
    }

    void init()
    {
        w = fixture::window();
        QVERIFY(w);
    }

    void cleanup() { w.reset(); }

    void plays_the_range_backwards_and_stops_on_its_first_frame()
    {
        QVERIFY(open_with_range(10, 30));
        inner(*w).btn_loop()->setChecked(false);
        inner(*w).btn_reverse()->setChecked(true);
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("Preview and export reversed"));
        QVERIFY(w->st.reverse);

        w->toggle_play();
        QList<int> down;
        for (int frame = 30; frame >= 10; --frame)
            down.append(frame);
        QCOMPARE(shown_until_stopped(), down);
        QCOMPARE(w->current_frame, 10);
        QVERIFY(!w->play_rev);

        // Again: from OUT, with the same cache.
        const ReverseCache* cache = w->rev.get();
        w->toggle_play();
        QVERIFY(w->playing);
        QCOMPARE(w->rev.get(), cache);
        const QList<int> again = shown_until_stopped();
        QCOMPARE(again.first(), 30);
        QCOMPARE(again.last(), 10);
    }

    void loop_goes_round_from_out_again()
    {
        QVERIFY(open_with_range(20, 25));
        inner(*w).btn_reverse()->setChecked(true);
        w->toggle_play();
        QList<int> shown;
        connect(w->play_timer, &QTimer::timeout, w.get(), [&] { shown.append(fixture::shown_number(*w)); });
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 9, 5000);
        w->toggle_play();
        const int wrap = shown.indexOf(20);
        QVERIFY(wrap >= 0 && wrap + 1 < shown.size());
        QCOMPARE(shown[wrap + 1], 25);
    }

    void a_moved_range_drops_the_cache_and_plays_on_in_the_new_one()
    {
        QVERIFY(open_with_range(10, 40));
        inner(*w).btn_reverse()->setChecked(true);
        w->toggle_play();
        QTRY_VERIFY_WITH_TIMEOUT(w->play_rev, 5000);
        w->seek(50);  // the playhead leaves the range, then OUT follows it
        w->timeline->set_out(50);
        QVERIFY(!w->rev || w->rev_key->out_f == 50);
        QTRY_VERIFY_WITH_TIMEOUT(w->play_rev && w->rev && w->rev_key->out_f == 50, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(fixture::shown_number(*w) > 40, 5000);
    }

    void the_switch_while_playing_forward_turns_playback_around()
    {
        QVERIFY(open_with_range(5, 50));
        w->seek(20);
        w->toggle_play();
        QVERIFY(w->playing && !w->play_rev);
        inner(*w).btn_reverse()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(w->play_rev, 5000);
        // It starts where the playhead was, not at OUT.
        QVERIFY(w->current_frame < 40);
        inner(*w).btn_reverse()->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(w->playing && !w->play_rev, 5000);
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("Back to normal"));
    }

    void a_range_past_the_budget_keeps_its_end()
    {
        // 220 frames of 360 × 2000 cannot all be held; the cache keeps those nearest OUT.
        const QString tall = dir.filePath(QStringLiteral("tall.avi"));
        QCOMPARE(clips::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("color=c=gray:s=360x2000:r=25:d=8.8"), QStringLiteral("-c:v"),
                                QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("31"), tall}),
                 QString());
        w->load(tall);
        QTRY_VERIFY_WITH_TIMEOUT(!w->video->raw().isNull(), 5000);
        inner(*w).btn_reverse()->setChecked(true);
        w->toggle_play();
        QTRY_VERIFY_WITH_TIMEOUT(w->play_rev, 20000);
        QVERIFY(w->rev->dropped() > 0);
        const long secs = std::lround(double(w->rev->dropped()) / 25.0);
        QCOMPARE(w->lbl_toast->text(),
                 QStringLiteral("Range too long, reverse preview drops the first %1 s").arg(secs));
        // From the playhead at frame 0, outside what is kept: playback starts at OUT.
        QTRY_VERIFY(w->current_frame > 210);
    }
};

QTEST_MAIN(TestReversePlayback)
#include "test_reverse_playback.moc"
