// Control rows: caption, slider and number box or value label; the wheel-proof slider; the reset caption.
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "ui/widgets/bi_slider.h"
#include "ui/widgets/metrics.h"
#include "ui/widgets/scrub_edit.h"
#include "ui/widgets/slider_row.h"
#include "ui/widgets/tap_label.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using widgets::SliderRow;

namespace {

// An editable bipolar row of range -100..100 starting at 10, in an active window.
struct Row {
    // The three flags at the end give the row its bipolar slider, its caption that takes double
    // clicks and its number box.
    Row()
    {
        auto* column = new QVBoxLayout(&window);
        row = new SliderRow(QStringLiteral("Exposure"), -100, 100, 10, nullptr, true, true, true);
        column->addWidget(row);
        window.resize(400, 60);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }

    // Replaces the box's text by typing, without finishing the edit.
    void type(const QString& text)
    {
        row->edit->setFocus();
        row->edit->selectAll();
        QTest::keyClicks(row->edit, text);
    }

    // Owns the row through the layout, so the pointer below is valid as long as this struct lives.
    QWidget window;
    SliderRow* row = nullptr;
    bool active = false;
};

// Turns the wheel one notch down over `widget`; whether the event was taken.
bool wheel_down(QWidget* widget)
{
    // The event needs the position both in the widget and on the screen; the second is mapped from
    // this one.
    const QPointF at = widget->rect().center();
    // An angle of -120 is one notch towards the user. The pixel distance is left empty, as with an
    // ordinary mouse wheel.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Delivered at once. QApplication offers a wheel event that a widget ignores to its parents in
    // turn, so the result speaks for the whole chain and not just for `widget`.
    QCoreApplication::sendEvent(widget, &wheel);
    return wheel.isAccepted();
}

}  // namespace

class TestSliderRow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qApp->setStyleSheet(theme::QSS()); }

    void caption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::newRow("without a colon") << "Exposure" << "Exposure:";
        // A caption that already ends in a colon must not get a second one.
        QTest::newRow("with a colon") << "Độ sáng:" << "Độ sáng:";
    }
    void caption()
    {
        QFETCH(QString, caption);
        SliderRow row(caption, 0, 100, 50);
        QTEST(row.lbl->text(), "shown");
        QCOMPARE(row.lbl->objectName(), QStringLiteral("Muted"));
        QCOMPARE(row.lbl->maximumWidth(), widgets::LABEL_W);
        // The accessible name is the caption as given, without the added colon.
        QCOMPARE(row.slider->accessibleName(), caption);
    }

    void parts_of_each_kind()
    {
        SliderRow plain(QStringLiteral("Rate"), 0, 7, 3);
        // A row built without flags has no number box; the pointer is null, and `value` is a label
        // instead.
        QVERIFY(!plain.edit);
        QVERIFY(!qobject_cast<widgets::BiSlider*>(plain.slider));
        QVERIFY(!qobject_cast<widgets::TapLabel*>(plain.lbl));
        QCOMPARE(plain.value->objectName(), QStringLiteral("PresetSpec"));
        QCOMPARE(plain.slider->maximumHeight(), widgets::ROW_H);
        QCOMPARE(plain.slider->value(), 3);

        SliderRow adjust(QStringLiteral("Tint"), -100, 100, -5, nullptr, true, true, true);
        QVERIFY(qobject_cast<widgets::BiSlider*>(adjust.slider));
        QCOMPARE(adjust.slider->objectName(), QStringLiteral("Bi"));
        QVERIFY(qobject_cast<widgets::TapLabel*>(adjust.lbl));
        // In an editable row `value` and `edit` are the same widget. The cast gives both sides of
        // the comparison one type.
        QCOMPARE(adjust.value, static_cast<QWidget*>(adjust.edit));
        QCOMPARE(adjust.edit->text(), QStringLiteral("-5"));
        QCOMPARE(adjust.edit->accessibleName(), QStringLiteral("Tint"));
        // The slider's height limit depends on the kind of row: NUM_H beside a number box, ROW_H
        // beside a label.
        QCOMPARE(adjust.slider->maximumHeight(), widgets::NUM_H);
    }

    void set_text_fills_only_the_value_label()
    {
        SliderRow plain(QStringLiteral("Rate"), 0, 7, 3);
        plain.set_text(QStringLiteral("12,5 fps"));
        // The cast is valid because this row has no number box, so `value` is the label.
        QCOMPARE(static_cast<QLabel*>(plain.value)->text(), QStringLiteral("12,5 fps"));

        SliderRow adjust(QStringLiteral("Tint"), -100, 100, 4, nullptr, true, false, true);
        // In a row with a number box the call must do nothing, or it would overwrite the number.
        adjust.set_text(QStringLiteral("ignored"));
        QCOMPARE(adjust.edit->text(), QStringLiteral("4"));
    }

    void slider_moves_update_the_box_quietly()
    {
        Row r;
        QVERIFY(r.active);
        QSignalSpy changes(r.row, &SliderRow::valueChanged);
        QSignalSpy edits(r.row->edit, &widgets::ScrubEdit::edited);
        r.row->slider->setFocus();
        // One key step takes the slider from 10 to 11.
        QTest::keyClick(r.row->slider, Qt::Key_Right);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toInt(), 11);
        QCOMPARE(r.row->edit->text(), QStringLiteral("11"));
        // The box shows the new number without reporting it as an edit; otherwise the change would
        // travel back to the slider and be announced twice.
        QCOMPARE(edits.count(), 0);
    }

    void a_typed_number_moves_the_slider_once()
    {
        Row r;
        QVERIFY(r.active);
        QSignalSpy changes(r.row, &SliderRow::valueChanged);
        QSignalSpy slider_moves(r.row->slider, &QSlider::valueChanged);
        r.type(QStringLiteral("12,6"));
        QTest::keyClick(r.row->edit, Qt::Key_Return);
        QCOMPARE(r.row->slider->value(), 13);
        // The slider reaches 13 without its own signal, so the row's valueChanged is the single
        // announcement. 12.6 has been rounded by the box before it gets there.
        QCOMPARE(slider_moves.count(), 0);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toInt(), 13);
        // The same number again is no change.
        QTest::keyClick(r.row->edit, Qt::Key_Return);
        QCOMPARE(changes.count(), 1);
    }

    void a_drag_reports_each_new_value_once()
    {
        Row r;
        QVERIFY(r.active);
        QSignalSpy changes(r.row, &SliderRow::valueChanged);
        widgets::ScrubEdit* box = r.row->edit;
        const QPoint at = box->rect().center();
        QTest::mousePress(box, Qt::LeftButton, {}, at);
        // From 10 at half a unit per pixel: 11.5 -> 12, 12, 12.5 -> 12, 13.
        for (int dx = 3; dx <= 6; ++dx)
            QTest::mouseMove(box, at + QPoint(dx, 0));
        QTest::mouseRelease(box, Qt::LeftButton, {}, at + QPoint(6, 0));
        // Four moves produce only two different numbers; the repeated 12s must be dropped on the
        // way to valueChanged.
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes[0].first().toInt(), 12);
        QCOMPARE(changes[1].first().toInt(), 13);
        QCOMPARE(r.row->slider->value(), 13);
    }

    void set_value_silently_leaves_typing_alone()
    {
        Row r;
        QVERIFY(r.active);
        QSignalSpy changes(r.row, &SliderRow::valueChanged);
        // The 7 is typed but not yet finished, so the slider and the row's value are still at 10.
        r.type(QStringLiteral("7"));
        r.row->set_value_silently(40);
        QCOMPARE(r.row->slider->value(), 40);
        // The slider has moved to 40, but the box keeps the half-typed text, so an update from
        // outside cannot wipe out what the user is entering.
        QCOMPARE(r.row->edit->text(), QStringLiteral("7"));
        QVERIFY(r.row->edit->hasFocus());
        QCOMPARE(changes.count(), 0);

        // Leaving the box commits what was typed; after that the box follows again.
        r.row->slider->setFocus();
        QCOMPARE(changes.count(), 1);
        // The typed 7 wins over the 40 set meanwhile, and this time the change is announced.
        QCOMPARE(changes.first().first().toInt(), 7);
        r.row->set_value_silently(-25);
        QCOMPARE(r.row->slider->value(), -25);
        QCOMPARE(r.row->edit->text(), QStringLiteral("-25"));
        // Still the one change from the typed number: the silent call updated slider and box
        // without adding another.
        QCOMPARE(changes.count(), 1);
    }

    void double_click_on_the_caption_asks_for_a_reset()
    {
        Row r;
        QVERIFY(r.active);
        QSignalSpy resets(r.row, &SliderRow::resetAsked);
        QCOMPARE(r.row->lbl->toolTip(), i18n::t(QStringLiteral("grade.tap_reset")));
        QCOMPARE(r.row->lbl->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseDClick(r.row->lbl, Qt::LeftButton);
        // A simulated double click contains two presses, yet only one reset may be asked for.
        QCOMPARE(resets.count(), 1);
    }

    void the_wheel_scrolls_the_column_data()
    {
        QTest::addColumn<bool>("bipolar");
        QTest::newRow("plain slider") << false;
        QTest::newRow("bipolar slider") << true;
    }
    void the_wheel_scrolls_the_column()
    {
        QFETCH(bool, bipolar);
        // On the stack; it takes over the content widget, which in turn owns the rows.
        QScrollArea area;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        QList<SliderRow*> rows;
        // Twenty rows are far taller than the 200-pixel area, so the scroll bar has somewhere to
        // go.
        for (int i = 0; i < 20; ++i) {
            rows << new SliderRow(QStringLiteral("Row %1").arg(i), -100, 100, 10, nullptr, bipolar);
            column->addWidget(rows.last());
        }
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(400, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QScrollBar* bar = area.verticalScrollBar();
        // Starting at the top leaves room for the downward notch to show.
        QCOMPARE(bar->value(), 0);
        QVERIFY(wheel_down(rows[1]->slider));
        QVERIFY(bar->value() > 0);
        // The notch went to the column, and the slider under the pointer kept its 10.
        QCOMPARE(rows[1]->slider->value(), 10);
    }

    void without_a_scroll_area_the_wheel_goes_to_the_parent()
    {
        SliderRow row(QStringLiteral("Rate"), 0, 100, 50);
        row.show();
        // Nothing in this window scrolls, so the event must come back untaken; a slider that
        // swallowed it would return true here.
        QVERIFY(!wheel_down(row.slider));
        QCOMPARE(row.slider->value(), 50);
    }
};

QTEST_MAIN(TestSliderRow)
#include "test_slider_row.moc"
