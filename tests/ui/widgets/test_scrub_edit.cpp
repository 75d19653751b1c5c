// The number box: typing, clicking and dragging it, driven with real mouse and key events.
#include "presentation/theme.h"
#include "ui/widgets/scrub_edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using widgets::ScrubEdit;

namespace {

// A number box of range -100..100 in an active window, with spies on both signals.
struct Box {
    // The step is the change in value per pixel dragged. The spies are attached last, so signals
    // from building and showing the box are not counted.
    explicit Box(double step = 0.5)
    {
        auto* column = new QVBoxLayout(&window);
        edit = new ScrubEdit(-100, 100, step);
        edit->setFixedWidth(120);
        column->addWidget(edit);
        column->addWidget(new QLineEdit);  // somewhere else for the focus to go
        window.show();
        window.activateWindow();
        // Stored and not verified here, because QVERIFY only returns from the function it is in:
        // the test would carry on after a failed constructor.
        active = QTest::qWaitForWindowActive(&window);
        edited = std::make_unique<QSignalSpy>(edit, &ScrubEdit::edited);
        scrubbing = std::make_unique<QSignalSpy>(edit, &ScrubEdit::scrubbing);
    }

    QPoint middle() const { return edit->rect().center(); }

    // Shows `from` and presses the left button on the middle of the box; the point pressed.
    QPoint press(double from)
    {
        edit->set_value(from);
        const QPoint at = middle();
        QTest::mousePress(edit, Qt::LeftButton, {}, at);
        return at;
    }

    // Owns the edit through its layout. Declared before the spies, so it is destroyed after them.
    QWidget window;
    ScrubEdit* edit = nullptr;
    // Tests that rely on focus or real mouse and key events verify this first.
    bool active = false;
    std::unique_ptr<QSignalSpy> edited;
    std::unique_ptr<QSignalSpy> scrubbing;
};

}  // namespace

class TestScrubEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qApp->setStyleSheet(theme::QSS()); }

    void looks_like_a_number_box()
    {
        Box box;
        QCOMPARE(box.edit->objectName(), QStringLiteral("NumBox"));
        QCOMPARE(box.edit->property("muot").toBool(), true);
        QCOMPARE(box.edit->height(), 28);
        QCOMPARE(box.edit->cursor().shape(), Qt::SizeHorCursor);
        QCOMPARE(box.edit->alignment(), Qt::AlignCenter);
    }

    void typing_data()
    {
        QTest::addColumn<double>("pressed_at");  // the value shown when the box is clicked; NaN: never clicked
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        // NaN is used as the marker because any ordinary number could be a value to press at.
        const double never = std::nan("");
        QTest::newRow("decimal comma") << never << "12,6" << 13.0 << "13";
        QTest::newRow("decimal point") << never << "-7.4" << -7.0 << "-7";
        // 2.5 lies exactly between two whole numbers and goes to the even one, 2; plain rounding
        // up would give 3.
        QTest::newRow("half to even") << never << "2,5" << 2.0 << "2";
        QTest::newRow("above the range") << never << "250" << 100.0 << "100";
        // Exponent notation is accepted as a number and then clamped to the lower bound.
        QTest::newRow("below the range") << never << "-1e9" << -100.0 << "-100";
        QTest::newRow("letters before any press") << never << "abc" << 0.0 << "0";
        // Text that is no number brings back the value the box showed when pressed; with no press
        // before, the row above expects 0.
        QTest::newRow("letters after a press") << 40.0 << "abc" << 40.0 << "40";
        // "inf" can be parsed as a floating-point number, so it needs its own rejection; clamping
        // alone would turn it into 100.
        QTest::newRow("not a finite number") << 40.0 << "inf" << 40.0 << "40";
        QTest::newRow("spaces around") << 40.0 << "  33 " << 33.0 << "33";
    }
    void typing()
    {
        QFETCH(double, pressed_at);
        QFETCH(QString, typed);
        Box box;
        QVERIFY(box.active);
        // NaN compares unequal even to itself, so the marker has to be tested with isnan.
        if (std::isnan(pressed_at)) {
            box.edit->setFocus();
        } else {
            box.edit->set_value(pressed_at);
            QTest::mouseClick(box.edit, Qt::LeftButton, {}, box.middle());
        }
        QVERIFY(box.edit->hasFocus());
        // Typing then replaces the shown number instead of being inserted into it.
        box.edit->selectAll();
        QTest::keyClicks(box.edit, typed);
        // Typing alone changes nothing yet, and the box keeps the keyboard.
        QCOMPARE(box.edited->count(), 0);
        QVERIFY(box.edit->hasFocus());
        QTest::keyClick(box.edit, Qt::Key_Return);
        QCOMPARE(box.edited->count(), 1);
        QTEST(box.edited->first().first().toDouble(), "stored");
        QTEST(box.edit->text(), "shown");
        // Neither the typing nor the plain click before it may pass for a drag.
        QCOMPARE(box.scrubbing->count(), 0);
    }

    void leaving_the_box_finishes_the_edit()
    {
        Box box;
        QVERIFY(box.active);
        box.edit->setFocus();
        box.edit->selectAll();
        QTest::keyClicks(box.edit, QStringLiteral("64,2"));
        // Tab moves the focus to the second line edit; the edit must be finished once by that,
        // with 64.2 rounded to 64.
        QTest::keyClick(box.edit, Qt::Key_Tab);
        QVERIFY(!box.edit->hasFocus());
        QCOMPARE(box.edited->count(), 1);
        QCOMPARE(box.edited->first().first().toDouble(), 64.0);
        QCOMPARE(box.edit->text(), QStringLiteral("64"));
    }

    void set_value_is_quiet_and_clamped()
    {
        Box box;
        // Watches the line edit's own signal too, so the shown text must change without
        // textChanged being emitted.
        QSignalSpy text_changes(box.edit, &QLineEdit::textChanged);
        box.edit->set_value(12.5);
        // 12.5 is a half and goes to the even 12, the same rule as for typed numbers.
        QCOMPARE(box.edit->text(), QStringLiteral("12"));
        box.edit->set_value(500);
        QCOMPARE(box.edit->text(), QStringLiteral("100"));
        QCOMPARE(text_changes.count(), 0);
        QCOMPARE(box.edited->count(), 0);
        QCOMPARE(box.edit->value(), 100.0);
    }

    void small_moves_are_a_click()
    {
        Box box;
        QVERIFY(box.active);
        const QPoint at = box.press(10);
        QTest::mouseMove(box.edit, at + QPoint(2, 0));
        // The two moves are 4 pixels apart, but neither is more than 2 from the press. The
        // distance is measured from the pressed point, not summed along the way.
        QTest::mouseMove(box.edit, at - QPoint(2, 0));
        QTest::mouseRelease(box.edit, Qt::LeftButton, {}, at - QPoint(2, 0));
        QCOMPARE(box.edited->count(), 0);
        QCOMPARE(box.scrubbing->count(), 0);
        QCOMPARE(box.edit->text(), QStringLiteral("10"));
        // The click placed the text cursor, and no selection was dragged open.
        QVERIFY(box.edit->hasFocus());
        QVERIFY(!box.edit->hasSelectedText());
    }

    void three_pixels_start_a_drag()
    {
        Box box;
        QVERIFY(box.active);
        const QPoint at = box.press(10);
        QTest::mouseMove(box.edit, at + QPoint(3, 0));
        // The third pixel crosses the threshold, and that same move already reports a value.
        QCOMPARE(box.scrubbing->count(), 1);
        QCOMPARE(box.scrubbing->first().first().toBool(), true);
        // 10 + 3 x 0.5 = 11.5, a half: to the even 12.
        QCOMPARE(box.edited->count(), 1);
        QCOMPARE(box.edited->first().first().toDouble(), 12.0);
        QTest::mouseRelease(box.edit, Qt::LeftButton, {}, at + QPoint(3, 0));
        QCOMPARE(box.scrubbing->count(), 2);
        QCOMPARE(box.scrubbing->last().first().toBool(), false);
        // Unlike a click, a finished drag leaves the box without the keyboard.
        QVERIFY(!box.edit->hasFocus());
    }

    void dragging_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("dx");
        QTest::addColumn<double>("result");
        // Pressed at 10, so 10 + 40 x 0.5 = 30.
        QTest::newRow("40 px at 0.5") << 0.5 << 40 << 30.0;
        QTest::newRow("40 px at 1") << 1.0 << 40 << 50.0;
        QTest::newRow("leftwards") << 1.0 << -40 << -30.0;
        // 10 + 150 = 160 is cut to 100. The pointer ends well outside the 120-pixel box, so the
        // drag must go on beyond its edges.
        QTest::newRow("past the upper bound") << 1.0 << 150 << 100.0;
        // 10 - 100 x 2 = -190, cut to -100.
        QTest::newRow("past the lower bound") << 2.0 << -100 << -100.0;
    }
    void dragging()
    {
        QFETCH(double, step);
        QFETCH(int, dx);
        Box box(step);
        QVERIFY(box.active);
        const QPoint at = box.press(10);
        // In several moves, as a hand drags; each one shows and emits its value.
        const int sign = dx < 0 ? -1 : 1;
        // For 40 pixels this visits 5, 10 and so on up to 35; the move after the loop lands
        // exactly on dx. The result must depend on the distance from the press, without adding up
        // rounding from the moves between.
        for (int moved = 5; moved < std::abs(dx); moved += 5)
            QTest::mouseMove(box.edit, at + QPoint(sign * moved, 0));
        QTest::mouseMove(box.edit, at + QPoint(dx, 0));
        QTEST(box.edited->last().first().toDouble(), "result");
        QTest::mouseRelease(box.edit, Qt::LeftButton, {}, at + QPoint(dx, 0));
        // The release must not alter the value the last move reported.
        QTEST(box.edit->value(), "result");
        // One signal for the start and one for the end, however many moves lie between.
        QCOMPARE(box.scrubbing->count(), 2);
    }
};

QTEST_MAIN(TestScrubEdit)
#include "test_scrub_edit.moc"
