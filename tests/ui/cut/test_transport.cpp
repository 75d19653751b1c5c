// The transport on the real window and a real engine: time codes, the play interval and catch-up gap, where
// playback starts and how it ends or loops, stepping, seeking while playing, drag seeks throttled with the exact
// frame on release, the pump that stops by itself, speed, the transport bar and the keys.
#include "support/clips.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"
#include "ui/window_internals.h"
#include "window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using app::MainWindow;

// The clip is encoded once and shared, while the window is new for each test and each data row, so
// loop, speed or range settings cannot leak from one to the next. Tests reach private controls
// through inner(*w).
class TestTransport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;  // 100 numbered frames at 25 fps, every frame a key frame
    std::unique_ptr<MainWindow> w;

    // Waits until frame 0 is on screen, so a test's first seek does not race the opening of the
    // clip. The result must be checked: after a false, later assertions would say nothing about
    // the transport.
    [[nodiscard]] bool open()
    {
        w->load(clip);
        return fixture::wait_for_frame(*w, 0);
    }

private slots:
    void initTestCase()
    {
        fixture::init_run();
        clips::Spec spec = clips::Spec::intra(100);
        spec.extra = {QStringLiteral("-f"), QStringLiteral("avi")};
        clip = clips::numbered(dir.filePath(QStringLiteral("steps.avi")), spec);
    }

    void init()
    {
        w = fixture::window();
        QVERIFY(w);
    }

    // Destroys the window before the next init. Without this, the assignment there would build the
    // new window while the old one was still alive.
    void cleanup() { w.reset(); }

    void time_codes_cut_seconds()
    {
        QCOMPARE(w->_tc(0), QStringLiteral("00:00:00"));
        QCOMPARE(w->_tc(25 * 3602 + 12), QStringLiteral("01:00:02"));  // 1 h 2.48 s at 25 fps (no clip)
        QCOMPARE(w->_tc(-40), QStringLiteral("00:00:00"));
        QVERIFY(open());
        w->seek(0);
        QCOMPARE(inner(*w).lbl_tc()->text(), QStringLiteral("00:00:00"));
        // Frame 99 lies at 99 / 25 = 3.96 s, which shows as 3 because the fraction is cut, not
        // rounded. In the same way frame 62, at 2.48 s, shows as 2.
        QCOMPARE(inner(*w).lbl_total()->text(), QStringLiteral("/ 00:00:03"));  // the time of frame 99
        w->seek(62);
        QCOMPARE(inner(*w).lbl_tc()->text(), QStringLiteral("00:00:02"));
        QCOMPARE(w->timeline->pos, 62);
    }

    // The expected intervals are 1000 / (fps × speed) cut to whole milliseconds and never below
    // 25: 24 fps at 30% gives 1000 / 7.2 = 138, while 50 fps would give 20 and is held at 25. The
    // gap is 3 times the speed, with speeds under 100% counted as 100%: 4.5 at 150%, 3.0 at 30%.
    void play_interval_and_catchup_gap_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("interval");
        QTest::addColumn<double>("gap");
        QTest::newRow("25 fps") << 25.0 << 1.0 << 40 << 3.0;
        QTest::newRow("30 fps") << 30.0 << 1.0 << 33 << 3.0;
        QTest::newRow("50 fps") << 50.0 << 1.0 << 25 << 3.0;
        QTest::newRow("60 fps at 200%") << 60.0 << 2.0 << 25 << 6.0;
        QTest::newRow("24 fps at 30%") << 24.0 << 0.3 << 138 << 3.0;
        QTest::newRow("25 fps at 150%") << 25.0 << 1.5 << 26 << 4.5;
    }

    void play_interval_and_catchup_gap()
    {
        QFETCH(double, fps);
        QFETCH(double, speed);
        // Both functions need just a rate and a speed, so a made-up info takes the place of a
        // loaded clip. It is removed again at the end, so the window is not left claiming a clip
        // it never opened.
        media::MediaInfo made;
        made.fps = fps;
        w->info = made;
        w->st.speed = speed;
        QTEST(w->_play_interval(), "interval");
        QTEST(w->_catchup_gap(), "gap");
        w->info.reset();
    }

    // The range is 20 to 60. Standing on OUT counts as having finished, so play goes back to IN
    // instead of ending at once.
    void play_starts_at_in_unless_inside_the_range_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("starts");
        QTest::newRow("on OUT") << 60 << 20;
        QTest::newRow("before IN") << 5 << 20;
        QTest::newRow("inside") << 33 << 33;
    }

    void play_starts_at_in_unless_inside_the_range()
    {
        QFETCH(int, from);
        QVERIFY(open());
        w->cut().set_range(20, 60);
        w->seek(from);
        w->toggle_play();
        QVERIFY(w->playing);
        QTEST(int(w->_play_from), "starts");
        QVERIFY(w->play_timer->isActive());
        QCOMPARE(w->play_timer->interval(), 40);
        // The seek above started the pump, and it may still be running when play begins, hence the
        // wait instead of a plain check.
        QTRY_VERIFY(!w->pump_timer->isActive());  // the play timer alone decides while playing
        w->toggle_play();
        QVERIFY(!w->playing);
        QVERIFY(!w->play_timer->isActive());
    }

    void without_loop_playback_stops_on_out()
    {
        QVERIFY(open());
        inner(*w).btn_loop()->setChecked(false);
        QVERIFY(!w->loop);
        w->cut().set_range(10, 30);
        w->seek(10);
        w->toggle_play();
        QTRY_VERIFY_WITH_TIMEOUT(!w->playing, 4000);
        QVERIFY(w->current_frame >= 30);
        // The playhead number alone could run ahead of the picture, so the number drawn in the
        // shown frame is compared with it.
        QCOMPARE(fixture::shown_number(*w), int(w->current_frame));
    }

    void with_loop_playback_goes_on_from_in()
    {
        QVERIFY(open());
        QVERIFY(w->loop);
        w->cut().set_range(10, 20);
        w->seek(15);
        w->toggle_play();
        std::int64_t highest = 0;
        // The condition is polled and remembers the furthest frame seen. A playhead below 18
        // proves a wrap only after 19 was reached, since playback begins at 15. Without a wrap the
        // wait runs out and returns false.
        const bool wrapped = QTest::qWaitFor([&] {
            highest = std::max(highest, w->current_frame);
            return highest >= 19 && w->current_frame < 18;  // OUT itself is shown and left in the same tick
        }, 4000);
        QVERIFY(wrapped);
        QVERIFY(w->playing);
    }

    void a_decoder_behind_the_clock_jumps_to_it_but_never_past_out()
    {
        QVERIFY(open());
        inner(*w).btn_loop()->setChecked(false);
        w->cut().set_range(w->cut().in_f(), 40);
        w->seek(0);
        w->toggle_play();
        // Moving the start time back makes the elapsed time far longer than the range. The
        // catch-up must then be capped at OUT: both the playhead and the picture end on 40,
        // although the clip has frames up to 99.
        w->_play_t0 -= 100;  // the clock says the range is long over
        QTRY_VERIFY_WITH_TIMEOUT(!w->playing, 2000);
        QCOMPARE(w->current_frame, 40);
        QCOMPARE(fixture::shown_number(*w), 40);
    }

    void stepping_moves_one_frame_and_stops_playback()
    {
        QVERIFY(open());
        w->seek(40);
        QVERIFY(fixture::wait_for_frame(*w, 40));
        w->step(1);
        QVERIFY(fixture::wait_for_frame(*w, 41));
        w->step(-10);
        QVERIFY(fixture::wait_for_frame(*w, 31));
        // From frame 31 this would land on -69; a step is clamped to the first frame.
        w->step(-100);
        QVERIFY(fixture::wait_for_frame(*w, 0));
        w->toggle_play();
        QTest::qWait(200);
        w->step(1);
        QVERIFY(!w->playing);
        // How far playback got in 200 ms depends on the machine, so the target is read from the
        // window after the step rather than written down.
        const std::int64_t at = w->current_frame;
        QVERIFY(fixture::wait_for_frame(*w, at));
    }

    void seeking_while_playing_plays_on_from_there()
    {
        QVERIFY(open());
        w->toggle_play();
        w->seek(70);
        QVERIFY(w->playing);
        // The seek makes 70 the new starting point of the play clock. If the old start were kept,
        // the next tick would be measured from there and pull playback away from 70.
        QCOMPARE(w->_play_from, 70);
        QTRY_VERIFY(w->current_frame > 72);
        QVERIFY(w->playing);
    }

    void pump_stops_by_itself_after_a_seek()
    {
        QVERIFY(open());
        w->seek(50);
        QVERIFY(w->pump_timer->isActive());
        QVERIFY(fixture::wait_for_frame(*w, 50));
        QVERIFY(!inner(*w).awaiting_frame());
        // The pump outlives the arrival of the frame: it must still run one second later and then
        // stop within the next two. A test that expects it idle therefore has to wait.
        QVERIFY(w->pump_timer->isActive());
        QTest::qWait(1000);
        QVERIFY(w->pump_timer->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!w->pump_timer->isActive(), 2000);
        QVERIFY(!w->play_timer->isActive());
    }

    void pump_gives_up_on_an_engine_that_cannot_read_its_file()
    {
        QVERIFY(open());
        // Swaps in an engine whose file does not exist, with an empty time table, so the frame
        // asked for next can never arrive.
        w->engine = std::make_unique<PlaybackEngine>(dir.filePath(QStringLiteral("gone.mp4")), media::PtsTable{}, 25.0,
                                                     256, 144);
        w->engine->start();
        w->seek(10);
        QVERIFY(inner(*w).awaiting_frame());
        QVERIFY(w->pump_timer->isActive());
        // The pump may not wait forever for that frame. The playhead stays on 10, because seek
        // moves it without waiting for a picture.
        QTRY_VERIFY_WITH_TIMEOUT(!w->pump_timer->isActive(), 4000);
        QCOMPARE(w->current_frame, 10);
    }

    void a_drag_sends_at_most_one_seek_per_interval_and_ends_on_the_exact_frame()
    {
        QVERIFY(open());
        w->_pause_for_scrub();
        QVERIFY(w->_dragging);
        // The counter goes up by one with each seek sent to the engine, so the difference counts
        // what the throttle let through out of the eleven calls below.
        const int first = w->gen;
        QElapsedTimer clock;
        clock.start();
        for (int frame = 10; frame <= 60; frame += 5)
            w->seek(frame);  // as fast as they come
        const int sent = w->gen - first;
        // At most one engine seek per 30 ms, however busy the machine is.
        QVERIFY(sent >= 1);
        // The allowance grows with the time the loop really took: 65 ms would permit 1 + 2 = 3
        // seeks. A fixed limit would fail on a slow machine.
        QVERIFY2(sent <= 1 + clock.elapsed() / 30, qPrintable(QString::number(sent)));
        QCOMPARE(w->current_frame, 60);  // the playhead follows the hand
        QCOMPARE(w->timeline->pos, 60);
        // Whether the last position was held back depends on timing. If it was, it must be 60, the
        // newest one, and exactly one further seek delivers it; if not, it has already been sent.
        if (w->_pending_seek) {
            QCOMPARE(*w->_pending_seek, 60);
            QTRY_COMPARE(w->gen, first + sent + 1);  // the pump sends the held-back seek
        }
        QVERIFY(!w->_pending_seek);
        w->seek(77);
        // Ending the drag must not leave the last position waiting for the throttle: nothing is
        // pending afterwards and frame 77 itself is shown.
        w->_end_scrub();
        QVERIFY(!w->_dragging);
        QVERIFY(!w->_pending_seek);
        QVERIFY(fixture::wait_for_frame(*w, 77));
        QCOMPARE(w->video->raw().width(), 256);  // full size again
    }

    void speed_changes_the_button_the_badge_and_the_pace()
    {
        QVERIFY(open());
        w->toggle_play();
        QTest::qWait(100);
        w->_set_speed(1.5);
        QCOMPARE(w->st.speed, 1.5);
        QCOMPARE(inner(*w).btn_speed()->text(), QStringLiteral("150%"));
        QCOMPARE(inner(*w).btn_speed()->property("on").toBool(), true);
        QCOMPARE(w->timeline->speed, 1.5);
        // 1000 / (25 × 1.5) = 26.7, cut to 26.
        QCOMPARE(w->play_timer->interval(), 26);
        // A new speed restarts the clock from the current frame; otherwise time already played
        // would be recounted at the new speed and the playhead would jump. No events run between
        // the change and this check, so the two numbers can be compared exactly.
        QCOMPARE(w->_play_from, w->current_frame);
        QVERIFY(w->playing);
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("Speed 150%"));
        // Sent by hand in place of opening the menu, so the check marks are read in the state the
        // user would see. Entry 3 is 150% and entry 2 is 100%.
        emit inner(*w).speed_menu()->aboutToShow();
        const QList<QAction*> entries = inner(*w).speed_menu()->actions();
        QCOMPARE(entries.size(), 5);
        QVERIFY(entries[3]->isChecked());
        QVERIFY(!entries[2]->isChecked());
        entries[2]->trigger();
        QCOMPARE(inner(*w).btn_speed()->text(), QStringLiteral("100%"));
        QCOMPARE(inner(*w).btn_speed()->property("on").toBool(), false);
        // A speed picked on the timeline has to reach the same button as one picked from the menu.
        emit w->timeline->speedPicked(0.3);
        QCOMPARE(inner(*w).btn_speed()->text(), QStringLiteral("30%"));
    }

    void transport_bar_layout()
    {
        const app::WindowInternals bar = inner(*w);
        QCOMPARE(bar.transport()->height(), 44);
        QCOMPARE(bar.btn_play()->size(), QSize(37, 37));
        QCOMPARE(bar.btn_prev()->size(), QSize(33, 33));
        QCOMPARE(bar.btn_loop()->size(), QSize(30, 30));
        QVERIFY(bar.btn_loop()->isChecked());
        QCOMPARE(bar.btn_speed()->height(), 28);
        QCOMPARE(bar.btn_play()->toolTip(), QStringLiteral("Play / pause  (Space)"));
        QCOMPARE(bar.lbl_tc()->objectName(), QStringLiteral("Timecode"));
        QCOMPARE(bar.lbl_total()->objectName(), QStringLiteral("TimecodeDim"));
        // The play cluster stays in the middle of the bar.
        const int middle = bar.btn_play()->mapTo(bar.transport(), bar.btn_play()->rect().center()).x();
        QVERIFY(std::abs(middle - bar.transport()->width() / 2) <= 2);
        // The new layout may arrive later through the event loop, so the check after the resize is
        // retried. Two pixels of slack allow for rounding when the widths are odd.
        w->resize(1300, 900);
        QTRY_VERIFY(std::abs(bar.btn_play()->mapTo(bar.transport(), bar.btn_play()->rect().center()).x() -
                             bar.transport()->width() / 2) <= 2);
    }

    void buttons_and_keys_drive_the_transport()
    {
        QVERIFY(open());
        w->cut().set_range(10, 80);
        // Focus goes to the video first, because a focused text field would keep the keys from the
        // transport.
        w->video->setFocus();
        QTest::keyClick(w.get(), Qt::Key_End);
        QVERIFY(fixture::wait_for_frame(*w, 80));
        QTest::keyClick(w.get(), Qt::Key_Home);
        QVERIFY(fixture::wait_for_frame(*w, 10));
        QTest::keyClick(w.get(), Qt::Key_Right);
        QVERIFY(fixture::wait_for_frame(*w, 11));
        QTest::keyClick(w.get(), Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(fixture::wait_for_frame(*w, 21));
        QTest::keyClick(w.get(), Qt::Key_Left);
        QVERIFY(fixture::wait_for_frame(*w, 20));
        // Turns loop off, and it stays off to the end of the test, where the same key typed into a
        // field must not turn it back on.
        QTest::keyClick(w.get(), Qt::Key_L);
        QVERIFY(!w->loop);
        QTest::keyClick(w.get(), Qt::Key_Space);
        QVERIFY(w->playing);
        QTest::keyClick(w.get(), Qt::Key_Space);
        QVERIFY(!w->playing);
        inner(*w).btn_next()->click();
        // Where the short playback stopped is not known, so next is checked against the timeline's
        // position, and prev against the frame read just after.
        QCOMPARE(w->current_frame, w->timeline->pos);
        const std::int64_t at = w->current_frame;
        inner(*w).btn_prev()->click();
        QCOMPARE(w->current_frame, at - 1);
        inner(*w).btn_to_out()->click();
        QCOMPARE(w->current_frame, 80);
        inner(*w).btn_to_in()->click();
        QCOMPARE(w->current_frame, 10);
        inner(*w).btn_play()->click();
        QVERIFY(w->playing);

        // In a text field the keys are typed, not run.
        inner(*w).btn_play()->click();
        auto* field = new QLineEdit(w->side);
        field->show();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // The keys are sent to the window, not to the field, so the field's focus is what must
        // stop them. Had they run, Space would have started playback and L would have switched
        // loop on.
        QTest::keyClick(w.get(), Qt::Key_Space);
        QTest::keyClick(w.get(), Qt::Key_L);
        QVERIFY(!w->playing);
        QVERIFY(!w->loop);
    }

    void a_paused_window_runs_no_timer()
    {
        QVERIFY(open());
        // Opening a clip starts both timers for the first frame and the thumbnails, so they get
        // time to run down before the window counts as idle.
        QTRY_VERIFY_WITH_TIMEOUT(!w->pump_timer->isActive() && !w->_thumb_timer->isActive(), 4000);
        QVERIFY(!w->play_timer->isActive());
    }
};

// Unlike the cut model's test, this one needs a full QApplication, since it builds the real
// window.
QTEST_MAIN(TestTransport)
#include "test_transport.moc"
