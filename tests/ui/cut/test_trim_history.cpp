// Marking, clearing, undo and redo over the edit state, and the timeline's zoom, on the real window with a clip.
#include "support/clips.h"
#include "ui/widgets/key_button.h"
#include "ui/widgets/timeline.h"
#include "ui/window_internals.h"
#include "window_fixture.h"

#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>

using app::MainWindow;

// Drives the edit history and the timeline zoom through the window's own methods, keys, buttons
// and simulated mouse drags, then reads the outcome back from the window's fields and labels. The
// clips are generated once for the run, while each test gets a fresh window, so no history or zoom
// carries over. Tests that need a clip must open it first, because the range and the first history
// entry exist only after the load.
class TestTrimHistory : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;   // 250 numbered frames at 25 fps
    QString short_clip;  // 12 frames
    std::unique_ptr<MainWindow> w;

    // Returns only once frame 0 is on screen, or false when the wait times out, so a test never
    // marks or seeks on a half-loaded clip.
    [[nodiscard]] bool open(const QString& path)
    {
        w->load(path);
        return fixture::wait_for_frame(*w, 0);
    }
    QString toast() const { return w->lbl_toast->text(); }
    // The defaults are normal speed and forward, so a test that only sets marks also checks that
    // speed and direction stayed untouched.
    app::CutModel::EditState state(int in, int out, double speed = 1.0, bool reverse = false) const
    {
        return {in, out, speed, reverse};
    }

private slots:
    void initTestCase()
    {
        fixture::init_run();
        clips::Spec spec = clips::Spec::intra(250);
        spec.extra = {QStringLiteral("-f"), QStringLiteral("avi")};
        clip = clips::numbered(dir.filePath(QStringLiteral("trim me.avi")), spec);
        clips::Spec tiny = clips::Spec::intra(12);
        tiny.extra = spec.extra;
        short_clip = clips::numbered(dir.filePath(QStringLiteral("ngắn.avi")), tiny);
    }

    void init()
    {
        w = fixture::window();
        QVERIFY(w);
    }

    void cleanup() { w.reset(); }

    void nothing_to_walk_after_a_load()
    {
        QVERIFY(open(clip));
        w->undo();
        QCOMPARE(toast(), QStringLiteral("Nothing left to undo"));
        w->redo();
        QCOMPARE(toast(), QStringLiteral("Nothing left to redo"));
        // The loaded state is itself the first entry, which is why one entry still leaves nothing
        // to undo.
        QCOMPARE(w->_history.size(), 1);
    }

    void marks_toast_their_time_code_and_undo_walks_them()
    {
        QVERIFY(open(clip));
        w->seek(50);
        w->mark_in();
        // Frame 50 at 25 fps is 2 seconds; frame 100 below gives 4.
        QCOMPARE(toast(), QStringLiteral("IN  00:00:02"));
        w->seek(100);
        w->mark_out();
        QCOMPARE(toast(), QStringLiteral("OUT  00:00:04"));
        QCOMPARE(w->_edit_state(), state(50, 100));

        w->undo();
        QCOMPARE(toast(), QStringLiteral("Undone"));
        QCOMPARE(w->_edit_state(), state(50, 249));  // OUT back where it was, IN stays
        QCOMPARE(w->current_frame, 50);              // the playhead goes to the restored IN
        w->redo();
        QCOMPARE(toast(), QStringLiteral("Redone"));
        QCOMPARE(w->_edit_state(), state(50, 100));

        // A new mark after an undo cuts the redo branch.
        w->undo();
        w->seek(200);
        w->mark_out();
        w->redo();
        QCOMPARE(toast(), QStringLiteral("Nothing left to redo"));
        QCOMPARE(w->_edit_state(), state(50, 200));

        w->clear_trim();
        QCOMPARE(toast(), QStringLiteral("IN / OUT cleared"));
        QCOMPARE(w->_edit_state(), state(0, 249));
        // Clearing is one entry of its own, so a single undo brings both marks back together.
        w->undo();
        QCOMPARE(w->_edit_state(), state(50, 200));
    }

    void speed_and_direction_are_restored_with_the_range()
    {
        QVERIFY(open(clip));
        w->seek(20);
        w->mark_in();
        w->_set_speed(1.5);
        w->_set_speed(1.0);
        inner(*w).btn_reverse()->setChecked(true);
        // Five entries: the load, IN at 20, 150%, back to 100%, and reverse. The return to 100%
        // counts although that speed was held before.
        QCOMPARE(w->_history.size(), 5);

        w->undo();
        QCOMPARE(w->_edit_state(), state(20, 249, 1.0, false));
        QVERIFY(!inner(*w).btn_reverse()->isChecked());
        w->undo();
        QCOMPARE(w->_edit_state(), state(20, 249, 1.5, false));
        QCOMPARE(inner(*w).btn_speed()->text(), QStringLiteral("150%"));
        QCOMPARE(toast(), QStringLiteral("Undone"));  // not the speed's own toast
        w->undo();
        QCOMPARE(w->_edit_state(), state(20, 249, 1.0, false));
        w->undo();
        QCOMPARE(w->_edit_state(), state(0, 249, 1.0, false));
        QCOMPARE(w->_hist_i, 0);
        // Restoring recorded nothing of its own.
        QCOMPARE(w->_history.size(), 5);
        // Four redos lead from entry 0 to entry 4, which works only if the undos cut nothing off
        // the list.
        w->redo();
        w->redo();
        w->redo();
        w->redo();
        QCOMPARE(w->_edit_state(), state(20, 249, 1.0, true));
        QVERIFY(inner(*w).btn_reverse()->isChecked());
    }

    void a_handle_drag_records_once_and_a_playhead_drag_never()
    {
        QVERIFY(open(clip));
        QWidget* strip = w->timeline;
        const int y = int(w->timeline->_strip().center().y());
        // Moves in five steps between press and release, so recording on every move would show up
        // as extra entries.
        const auto drag = [&](double from_x, double to_x) {
            QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(int(from_x), y));
            for (int i = 1; i <= 5; ++i)
                QTest::mouseMove(strip, QPoint(int(from_x + (to_x - from_x) * i / 5), y));
            QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(int(to_x), y));
        };
        // Frame 125 is far from the handles at 0 and 249, so the press takes hold of the playhead.
        const double mid = w->timeline->_x_of(125);
        drag(mid, w->timeline->_x_of(160));
        QCOMPARE(w->_history.size(), 1);

        drag(w->timeline->_x_of(249), w->timeline->_x_of(180));
        QCOMPARE(w->_history.size(), 2);
        // The pointer lands on whole pixels, so the exact frame depends on the strip's width and
        // only the direction is checked.
        QVERIFY(w->timeline->out_f < 249);
    }

    void zoom_steps_and_the_logarithmic_slider()
    {
        QVERIFY(open(clip));
        const double top = w->timeline->max_zoom();
        // Each step multiplies the zoom by 1.6: 1.6, then 2.56, then 4.096.
        for (const double expected : {1.6, 2.56, 4.096}) {
            w->zoom_in();
            QVERIFY(std::abs(w->timeline->zoom - expected) < 1e-9);
            // The slider holds 100 * ln(zoom) / ln(top), so zoom 1 sits at 0 and top at 100. This
            // needs top above 1, since ln(1) would make the divisor zero.
            QCOMPARE(w->sl_zoom->value(), int(std::lround(std::log(expected) / std::log(top) * 100)));
        }
        w->zoom_reset();
        QCOMPARE(w->timeline->zoom, 1.0);
        QCOMPARE(w->sl_zoom->value(), 0);

        // The slider's far end is the timeline's deepest zoom, its middle the geometric mean.
        w->sl_zoom->setValue(100);
        QVERIFY(std::abs(w->timeline->zoom - top) < 1e-9);
        w->sl_zoom->setValue(50);
        QVERIFY(std::abs(w->timeline->zoom - std::sqrt(top)) < 1e-9);
    }

    void zoom_keeps_the_playhead_in_the_middle()
    {
        QVERIFY(open(clip));
        w->seek(125);
        w->zoom_in();
        w->zoom_in();
        // Halving the length in whole numbers can drop half a frame, hence the tolerance of one.
        const int middle = w->timeline->view_start + w->timeline->view_len() / 2;
        QVERIFY2(std::abs(middle - 125) <= 1, qPrintable(QString::number(middle)));
        // Near the end the view stops at the clip's last frame instead.
        w->seek(245);
        w->zoom_in();
        // The sum is one past the last visible frame, so 250 means frame 249 is the last. Centred
        // on 245, any view longer than 10 frames would overrun the clip.
        QCOMPARE(w->timeline->view_start + w->timeline->view_len(), 250);
    }

    void a_short_clip_cannot_zoom()
    {
        QVERIFY(open(short_clip));
        QCOMPARE(w->timeline->max_zoom(), 1.0);
        w->zoom_in();
        QCOMPARE(w->timeline->zoom, 1.0);
        QCOMPARE(w->sl_zoom->value(), 0);
        // Setting the value in code moves the slider whether or not a user could, and the zoom
        // must still stay at 1.
        w->sl_zoom->setValue(80);
        QCOMPARE(w->timeline->zoom, 1.0);
    }

    void keys_and_buttons_mark_and_zoom()
    {
        QVERIFY(open(clip));
        w->seek(30);
        QTest::keyClick(w.get(), Qt::Key_I);
        w->seek(60);
        // IN came from a key and OUT comes from a button; both must end up in the same edit state.
        w->btn_out->click();
        QCOMPARE(w->_edit_state(), state(30, 60));
        QTest::keyClick(w.get(), Qt::Key_Plus);
        QVERIFY(std::abs(w->timeline->zoom - 1.6) < 1e-9);
        QTest::keyClick(w.get(), Qt::Key_0);
        QCOMPARE(w->timeline->zoom, 1.0);
        QTest::keyClick(w.get(), Qt::Key_X, Qt::AltModifier);
        QCOMPARE(w->_edit_state(), state(0, 249));
    }

    // The zoom controls keep their 4-pixel spacing however wide the window is.
    void zoom_controls_stay_together_at_any_width()
    {
        for (const int width : {1040, 1560, 1920}) {
            w->resize(width, 900);
            // The window system may apply a resize late, so positions are read only after the
            // width has arrived and pending layout events have run.
            QTRY_COMPARE(w->width(), width);
            QApplication::processEvents();
            // Both edges are measured in window coordinates, and the right edge is exclusive: a
            // widget at 100 that is 20 wide ends at 120, so a neighbour at 124 leaves a gap of 4.
            const auto right_of = [](QWidget* widget) { return widget->mapTo(widget->window(), QPoint()).x() + widget->width(); };
            const auto left_of = [](QWidget* widget) { return widget->mapTo(widget->window(), QPoint()).x(); };
            QCOMPARE(left_of(w->btn_zoom_out) - right_of(w->btn_zoom_fit), 4);
            QCOMPARE(left_of(w->sl_zoom) - right_of(w->btn_zoom_out), 4);
            QCOMPARE(left_of(w->btn_zoom_in) - right_of(w->sl_zoom), 4);
        }
    }
};

QTEST_MAIN(TestTrimHistory)
#include "test_trim_history.moc"
