// The self-painted field box in each state, the text field and the drop-down that paint it, and the drop-down's
// popup rows.
#include "presentation/theme.h"
#include "support/pixels.h"
#include "ui/widgets/field_box.h"
#include "ui/widgets/hop_chon.h"
#include "ui/widgets/metrics.h"
#include "ui/widgets/o_nhap.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using pixels::close_to;
using pixels::over;

namespace {

// Puts the text field and the drop-down in shown windows under the application's style sheet and
// compares single pixels with colours blended by hand. The text field states come from a table: a
// row names a State, the test brings a field into it, checks the two colours mau_o returns, then
// looks for them in the painted image. edge() supplies the expected colour where fill and outline
// overlap. The style sheet is application-wide and shared by the tests, so the height test, which
// swaps it, puts it back before it ends.
enum class State { rest, hover, focused, disabled, disabled_hover };

// The outline column at the left edge: the pen over the half of the fill that reaches into it.
QRgb edge(const widgets::FieldColours& colours)
{
    // For the resting fill, alpha 71 of 255 is about 0.28, so the inner blend uses about 0.14; the
    // outline then goes on top at its own alpha. The order matters, since the outline is painted
    // over the fill.
    return over(over(QColor(theme::BG), colours.fill, colours.fill.alphaF() / 2), colours.outline);
}

}  // namespace

class TestFieldBox : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, when QTEST_MAIN has already created the application that qApp
    // points to.
    void initTestCase() { qApp->setStyleSheet(theme::QSS()); }

    void text_field_states_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("outline");
        QTest::newRow("at rest") << State::rest << QColor(0, 0, 0, 71) << QColor(255, 255, 255, 36);
        // Hovering changes the outline alone, from alpha 36 to 61; the fill keeps the resting 71.
        QTest::newRow("under the mouse") << State::hover << QColor(0, 0, 0, 71) << QColor(255, 255, 255, 61);
        QTest::newRow("focused") << State::focused << QColor(0, 0, 0, 89) << QColor(theme::ACCENT);
        QTest::newRow("disabled") << State::disabled << QColor(0, 0, 0, 41) << QColor(255, 255, 255, 18);
        // Same colours as plain disabled: a disabled field must not light up under the mouse.
        QTest::newRow("disabled under the mouse")
            << State::disabled_hover << QColor(0, 0, 0, 41) << QColor(255, 255, 255, 18);
    }
    void text_field_states()
    {
        QFETCH(State, state);
        QFETCH(QColor, fill);
        QFETCH(QColor, outline);
        QWidget holder;
        holder.resize(220, 60);
        auto* field = new widgets::ONhap(&holder);
        field->setGeometry(10, 10, 160, 28);
        auto* elsewhere = new QLineEdit(&holder);  // keeps the focus off the field
        elsewhere->setGeometry(180, 10, 30, 28);
        elsewhere->setFocus();
        holder.show();
        holder.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&holder));
        // The attribute is what QWidget::underMouse() reads, so hovering is simulated without
        // moving the real pointer.
        if (state == State::hover || state == State::disabled_hover)
            field->setAttribute(Qt::WA_UnderMouse);
        if (state == State::disabled || state == State::disabled_hover)
            field->setEnabled(false);
        // Focus is only taken at once in an active window, hence the wait above.
        if (state == State::focused)
            field->setFocus();
        // Confirms the setup before any colour is judged: the other line edit must hold the focus
        // in the states that are not focused.
        QCOMPARE(field->hasFocus(), state == State::focused);

        // The colours are checked before the pixels, so a failure tells a wrong choice of colour
        // from wrong painting.
        const widgets::FieldColours colours = widgets::mau_o(field, field->hasFocus());
        QCOMPARE(colours.fill, fill);
        QCOMPARE(colours.outline, outline);
        const QImage image = pixels::shot(*field);
        const int middle = field->height() / 2;
        // Column 3 lies inside the outline, and the field is empty, so only the fill over the
        // window colour shows there.
        QVERIFY(close_to(image.pixel(3, middle), over(QColor(theme::BG), fill), 1));
        // The tolerance is 2 here, not 1, because two blends are rounded one after the other. The
        // first and last columns must match, so the box fills the widget's width.
        QVERIFY(close_to(image.pixel(0, middle), edge(colours), 2));
        QVERIFY(close_to(image.pixel(field->width() - 1, middle), edge(colours), 2));
        // Nothing of the box outside the widget.
        QVERIFY(close_to(pixels::at(holder, QPoint(9, 10 + middle)), QColor(theme::BG).rgb(), 0));
    }

    void the_text_field_keeps_its_height()
    {
        QWidget holder;
        auto* column = new QVBoxLayout(&holder);
        // Created without a parent; addWidget hands it to the holder, which deletes it.
        auto* field = new widgets::ONhap;
        auto* tall = new widgets::ONhap(nullptr, 40);
        column->addWidget(field);
        column->addWidget(tall);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        // The sheet's minimum height for line edits (with its padding, 32) does not win over the field's own.
        QCOMPARE(field->height(), widgets::ROW_H);
        QCOMPARE(tall->height(), 40);
        // A new sheet is applied to widgets already on screen, and the layout may settle later, so
        // the height is polled instead of read once.
        qApp->setStyleSheet(theme::QSS() + QStringLiteral("QLineEdit { min-height: 30px; }"));
        QTRY_COMPARE(field->height(), widgets::ROW_H);
        // Restores the sheet for the tests that follow, and checks that the change back leaves the
        // height alone as well.
        qApp->setStyleSheet(theme::QSS());
        QTRY_COMPARE(field->height(), widgets::ROW_H);
    }

    void drop_down_elides_its_text_before_the_chevron()
    {
        QWidget holder;
        holder.resize(200, 60);
        auto* list = new widgets::HopChon(&holder, false);
        list->addItem(QStringLiteral("A very long size name that cannot fit"));
        list->setGeometry(10, 10, 140, 28);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        const QImage image = pixels::shot(*list);
        const QRgb fill = over(QColor(theme::BG), QColor(0, 0, 0, 71));
        // True if column x holds anything clearly different from the fill. The top and bottom
        // three rows are skipped so that the outline does not count as ink; at a height of 28 that
        // leaves rows 3 to 24.
        const auto inked = [&](int x) {
            for (int y = 3; y < image.height() - 3; ++y)
                if (!close_to(image.pixel(x, y), fill, 12))
                    return true;
            return false;
        };
        QVERIFY(!inked(8));  // the text starts at 12
        QVERIFY(inked(14));
        // The room kept for the chevron holds no text, and the chevron sits at width - 17.
        for (int x = list->width() - widgets::HopChon::TEN_W + 1; x < list->width() - 18; ++x)
            QVERIFY2(!inked(x), qPrintable(QString::number(x)));
        // With a width of 140 this is column 127, within the chevron that begins at 123; column
        // 134 on the next line is already clear of it.
        QVERIFY(inked(list->width() - 13));
        QVERIFY(!inked(list->width() - 6));
        // Shows that the text really is too long. With a short text the empty columns above would
        // prove nothing about eliding.
        QVERIFY(list->fontMetrics().horizontalAdvance(list->currentText()) > list->width());
    }

    void popup_keeps_the_pill_on_the_current_row()
    {
        QWidget holder;
        holder.resize(260, 80);
        auto* list = new widgets::HopChon(&holder, false);
        list->addItems({QStringLiteral("2160p"), QStringLiteral("1440p"), QStringLiteral("1080p"),
                        QStringLiteral("720p")});
        list->setCurrentIndex(1);
        list->setGeometry(10, 10, 160, 28);
        holder.show();
        holder.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&holder));
        list->showPopup();
        QAbstractItemView* view = list->view();
        // The view sits inside the popup's own top-level window, and the name and window flags
        // checked below belong to that window.
        QWidget* frame = view->window();
        QTRY_VERIFY(frame->isVisible());
        QCOMPARE(frame->objectName(), QStringLiteral("KhungXo"));
        QVERIFY(frame->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(frame->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(frame->windowFlags() & Qt::NoDropShadowWindowHint);

        // The mouse moves onto the third row: the popup's own highlight follows it, ours does not.
        const QRect third = view->visualRect(view->model()->index(2, 0));
        QTest::mouseMove(view->viewport(), third.center());
        QTRY_COMPARE(view->currentIndex().row(), 2);
        // The view's current row followed the mouse to 2, while the drop-down's chosen index is
        // still 1. The pill has to follow the latter.
        QCOMPARE(list->currentIndex(), 1);
        // Grabbing the viewport keeps the image in the same coordinates as visualRect.
        const QImage image = view->viewport()->grab().toImage();
        const QRect second = view->visualRect(view->model()->index(1, 0));
        const QRect first = view->visualRect(view->model()->index(0, 0));
        const QPoint in_row(4, 0);
        // The first row is neither chosen nor under the mouse, so its colour serves as the plain
        // popup background for the hover check.
        const QRgb back = image.pixel(first.topLeft() + in_row + QPoint(0, first.height() / 2));
        QVERIFY(close_to(image.pixel(second.topLeft() + in_row + QPoint(0, second.height() / 2)),
                         QColor(theme::ACCENT).rgb(), 1));
        // The hovered row is the background with white at alpha 20 over it, not the accent colour.
        QVERIFY(close_to(image.pixel(third.topLeft() + in_row + QPoint(0, third.height() / 2)),
                         over(QColor(back), QColor(255, 255, 255, 20)), 1));
        QVERIFY(second.height() >= 30);
        list->hidePopup();
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestFieldBox)
#include "test_field_box.moc"
