// The main window's frame: title and sizes, the widget tree, the focus regions and their outlines, the status
// chip, the clip strip's name fitting, and the toast and progress pill placed over the video.
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/pixels.h"
#include "ui/chong_dai.h"
#include "ui/batch/batch_panel.h"
#include "ui/main_window.h"
#include "ui/window_internals.h"
#include "ui/widgets/key_button.h"
#include "ui/widgets/the_dang_chay.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"
#include "ui/widgets/vong_sang.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using app::MainWindow;

namespace {

// The toast and the pill are children of the central widget, so their geometry is in its
// coordinates. Mapping another widget's corner there gives a rectangle that can be compared with
// theirs directly, however deep the widget sits.
QRect in_central(MainWindow& window, QWidget* widget)
{
    return {widget->mapTo(window.centralWidget(), QPoint(0, 0)), widget->size()};
}

}  // namespace

// Checks a real, shown window against fixed sizes, texts and positions. The language, style sheet
// and build variables are set once for the whole run, while each test, and each data row of a
// test, gets a window of its own, so a test may leave its window in any state.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> w;

    // Sends the press and the release straight to the given widget, at a point in that widget's
    // own coordinates. The window has to work out for itself which region the widget belongs to.
    void press(QWidget* widget, QPoint at = QPoint(5, 5))
    {
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
    }

private slots:
    void initTestCase()
    {
        // The packaged external build's identity.
        qputenv("VELLUMO_CHANNEL", "external");
        // Must be set before the first window is built: title_and_sizes expects this very number
        // in the window title.
        qputenv("VELLUMO_VERSION", "3.7.18");
        // The tests compare labels and tool tips with literal English texts, so the language has
        // to be fixed before init builds a window.
        i18n::set_lang(QStringLiteral("en"));
        // Heights and colours checked below depend on the style sheet, which therefore goes on the
        // application before any window exists.
        qApp->setStyleSheet(theme::QSS());
    }

    void init()
    {
        w = std::make_unique<MainWindow>();
        w->show();
        // Visibility, focus and laid-out sizes are only settled once the window is on screen, so
        // no test starts before that.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    // Qt Test runs this after a failed test too, so a window never outlives its test.
    void cleanup() { w.reset(); }

    void title_and_sizes()
    {
        QCOMPARE(w->windowTitle(), QStringLiteral("Vellumo 3.7.18"));
        QCOMPARE(w->size(), QSize(1560, 900));
        QCOMPARE(w->minimumSize(), QSize(1040, 660));
        QCOMPARE(QApplication::focusWidget(), w->video);
    }

    void widget_tree_names_and_sizes()
    {
        QCOMPARE(w->findChild<QFrame*>(QStringLiteral("TopBar"))->height(), theme::BAR_H);
        QCOMPARE(w->clip_strip->objectName(), QStringLiteral("ClipStrip"));
        QCOMPARE(w->_thanh_cat->objectName(), QStringLiteral("BottomBar"));
        QCOMPARE(w->_thanh_cat->height(), 40);
        QCOMPARE(inner(*w).transport()->height(), 44);
        QCOMPARE(w->timeline->height(), 100);
        QCOMPARE(w->_dai->height(), 100);  // the stack takes its shown page's height
        QCOMPARE(w->lbl_file->objectName(), QStringLiteral("ClipNameOver"));
        QCOMPARE(w->lbl_file->text(), QStringLiteral("no file open"));
        QCOMPARE(w->lbl_meta->objectName(), QStringLiteral("ClipMetaOver"));
        QCOMPARE(w->lbl_meta->text(), QStringLiteral("Drop a video on the preview to start"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("BarLogo"))->toolTip(), QStringLiteral("Vellumo"));

        // The cut column's rows, top to bottom.
        auto* rows = qobject_cast<QVBoxLayout*>(w->khung_xem->layout());
        // The position in this list is the row in the column's layout: entry 0 is the clip strip,
        // entry 4 the bottom bar. A new row between them has to be added here as well.
        const QList<QWidget*> order{w->clip_strip, w->video, inner(*w).transport(), w->_dai, w->_thanh_cat};
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(rows->itemAt(i)->widget(), order[i]);
        // Row 1 is the video. Its stretch hands it the spare height.
        QCOMPARE(rows->stretch(1), 1);
        QCOMPARE(w->khung_xem->minimumWidth(), 460);
        // The transport row, the stack and the bottom bar take 44 + 100 + 40 = 184 of the window's
        // 900 pixels; after the top bar and the clip strip, more than 500 must still be left for
        // the video.
        QVERIFY(w->video->height() > 500);

        // Three columns; only the cut column and the output controls show at start.
        QCOMPARE(w->_body->objectName(), QStringLiteral("Body"));
        QCOMPARE(w->_body->handleWidth(), 1);
        QCOMPARE(w->_body->count(), 3);
        QCOMPARE(w->_body->widget(0), w->_left);
        QCOMPARE(w->_body->widget(1), w->khung_xem);
        QCOMPARE(w->_body->widget(2), w->_right);
        for (QSplitter* column : {w->_left, w->_right}) {
            QCOMPARE(column->objectName(), QStringLiteral("RightStack"));
            QCOMPARE(column->handleWidth(), 12);
            QVERIFY(!column->childrenCollapsible());
        }
        QVERIFY(!w->_left->isVisible());
        QCOMPARE(w->_right->widget(0), w->side);
        QVERIFY(w->side->isVisible());
        // isVisible() is also false when any ancestor is hidden, so these two checks hold whether
        // the panel itself or the column around it is hidden.
        QVERIFY(!w->grade_panel->isVisible());
        QVERIFY(!w->board->isVisible());
        QCOMPARE(w->side->objectName(), QStringLiteral("Sidebar"));
        QCOMPARE(w->board->objectName(), QStringLiteral("BoardPanel"));
        QCOMPARE(w->batch->objectName(), QStringLiteral("FetchPanel"));

        // The floating feedback lives in the central widget and hides until asked.
        QCOMPARE(w->lbl_toast->parentWidget(), w->centralWidget());
        QCOMPARE(w->lbl_toast->objectName(), QStringLiteral("Toast"));
        QCOMPARE(w->pill->parentWidget(), w->centralWidget());
        QVERIFY(!w->lbl_toast->isVisible());
        QVERIFY(!w->pill->isVisible());
    }

    void top_bar_and_bottom_bar_controls()
    {
        const QList<QToolButton*> group{w->btn_grade_tgl, w->btn_side_tgl, w->btn_board_tgl, w->btn_gear};
        QWidget* holder = w->btn_gear->parentWidget();
        QCOMPARE(holder->objectName(), QStringLiteral("BarGroup"));
        for (int i = 0; i < group.size(); ++i)
            QCOMPARE(holder->layout()->itemAt(i)->widget(), group[i]);
        QVERIFY(w->btn_side_tgl->isChecked());
        QVERIFY(!w->btn_grade_tgl->isChecked());
        // Linux keyboards read Ctrl, Alt and Shift, as Windows ones do.
        QCOMPARE(w->btn_board_tgl->toolTip(), QStringLiteral("Show/hide the clipboard board  (Shift+Ctrl+V)"));
        // With an instant popup a plain click opens the menu; the button has no action of its own.
        QCOMPARE(w->btn_gear->popupMode(), QToolButton::InstantPopup);
        QStringList items;
        for (QAction* action : w->btn_gear->menu()->actions())
            items << (action->isSeparator() ? QStringLiteral("|") : action->text());
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(items, (QStringList{"Preferences…", "Check for updates…", "|", "About"}));

        QCOMPARE(w->btn_in->text(), QStringLiteral("Set IN"));
        QCOMPARE(w->btn_in->hint(), QStringLiteral("I"));
        QCOMPARE(w->btn_out->hint(), QStringLiteral("O"));
        QCOMPARE(w->btn_reset->hint(), QStringLiteral("Alt+X"));
        QCOMPARE(w->btn_reset->toolTip(), QStringLiteral("Clear IN / OUT  (Alt+X)"));
        QCOMPARE(w->btn_in->objectName(), QStringLiteral("TrimTool"));
        // The casts give the braced list a single element type, which the range loop needs in
        // order to deduce it.
        for (QWidget* trim : {static_cast<QWidget*>(w->btn_in), static_cast<QWidget*>(w->btn_out),
                              static_cast<QWidget*>(w->btn_reset)})
            QCOMPARE(trim->height(), 26);  // the style sheet must not stretch them past the bar
        QCOMPARE(w->btn_zoom_out->text(), QStringLiteral("−"));
        QCOMPARE(w->btn_zoom_in->toolTip(), QStringLiteral("Zoom in  (+)"));
        QCOMPARE(w->sl_zoom->objectName(), QStringLiteral("ZoomSlider"));
        QCOMPARE(w->sl_zoom->size(), QSize(108, 24));
        for (QWidget* step : {static_cast<QWidget*>(w->btn_zoom_fit), static_cast<QWidget*>(w->btn_zoom_out),
                              static_cast<QWidget*>(w->btn_zoom_in)})
            QCOMPARE(step->size(), QSize(24, 24));
        // Every control of the bottom bar lies wholly inside it.
        for (QWidget* control : w->_thanh_cat->findChildren<QWidget*>()) {
            // findChildren also returns nested and hidden widgets, so each corner is mapped up to
            // the bar rather than read from pos(). In a bar 40 pixels high, a button of 26 fits
            // only with its top between 0 and 14.
            const QRect place(control->mapTo(w->_thanh_cat, QPoint(0, 0)), control->size());
            QVERIFY2(w->_thanh_cat->rect().contains(place), qPrintable(control->objectName()));
        }
    }

    void region_follows_presses()
    {
        // A new window starts in the cut column's region, with that outline showing, before
        // anything is pressed.
        QCOMPARE(w->_vung, QStringLiteral("xem"));
        QVERIFY(w->_vong.value(QStringLiteral("xem"))->isVisible());

        press(w->side);
        QCOMPARE(w->_vung, QStringLiteral("preset"));
        QCOMPARE(w->_dich, QStringLiteral("xem"));  // not an export target
        QVERIFY(w->_vong.value(QStringLiteral("preset"))->isVisible());
        QVERIFY(!w->_vong.value(QStringLiteral("xem"))->isVisible());

        // Pressing the video must move the outline back, not add a second one: the one around the
        // settings column has to go.
        press(w->video, QPoint(100, 100));
        QCOMPARE(w->_vung, QStringLiteral("xem"));
        QVERIFY(w->_vong.value(QStringLiteral("xem"))->isVisible());
        QVERIFY(!w->_vong.value(QStringLiteral("preset"))->isVisible());
    }

    void hidden_column_falls_back_to_the_cut_column()
    {
        // The board is hidden at start, so asking for its region must give the cut column instead
        // of a region nobody can see.
        w->_dat_vung(QStringLiteral("board"));
        QCOMPARE(w->_vung, QStringLiteral("xem"));
        QVERIFY(w->_vong.value(QStringLiteral("xem"))->isVisible());

        w->_dat_vung(QStringLiteral("preset"));
        w->side->hide();
        // Hiding does not re-choose; the outline goes with its column.
        QCOMPARE(w->_vung, QStringLiteral("preset"));
        QVERIFY(!w->_vong.value(QStringLiteral("preset"))->isVisible());
        // Asking again for the region already held must not be skipped as no change: this call is
        // the one that notices the hidden column and falls back.
        w->_dat_vung(QStringLiteral("preset"));
        QCOMPARE(w->_vung, QStringLiteral("xem"));
        QCOMPARE(w->_dich, QStringLiteral("xem"));

        // The batch column cannot be opened in this build, so the export target stays on the clip.
        w->_dat_vung(QStringLiteral("hang"));
        QCOMPARE(w->_dich, QStringLiteral("xem"));
    }

    void double_click_on_the_clip_asks_for_the_output_column()
    {
        // The toggle is checked in a new window. Hiding the column and clearing the toggle first
        // is what makes the double click's effect observable.
        w->side->hide();
        w->btn_side_tgl->setChecked(false);
        QTest::mouseDClick(w->findChild<QFrame*>(QStringLiteral("TopBar")), Qt::LeftButton);
        QVERIFY(!w->btn_side_tgl->isChecked());  // the top bar is no export target
        QTest::mouseDClick(w->video, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QVERIFY(w->btn_side_tgl->isChecked());
    }

    void dialogs_never_choose()
    {
        // Starts from a region other than the initial one, so that a press in the dialog that fell
        // back to the cut column would show.
        w->_dat_vung(QStringLiteral("preset"));
        QDialog dialog(w.get());
        auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
        dialog.resize(200, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        press(button);
        QCOMPARE(w->_vung, QStringLiteral("preset"));
        // The lookup returns an optional, empty when the object lies in no region. Being inside a
        // dialog owned by the window does not count as being inside one.
        QVERIFY(!w->_vung_cua(button));
        // The test object is no widget at all; the lookup accepts any QObject and must answer with
        // nothing.
        QVERIFY(!w->_vung_cua(this));
        // The button sits in the bottom bar, a row of the cut column, so it takes that column's
        // region. value_or turns an empty answer into a failed comparison with an empty string.
        QCOMPARE(w->_vung_cua(w->btn_in).value_or(QString()), QStringLiteral("xem"));
        QVERIFY(!w->_vung_cua(w->btn_gear));  // the top bar is no region
    }

    void outline_stays_on_top_and_follows_resizes()
    {
        widgets::VongSang* outline = w->_vong.value(QStringLiteral("xem"));
        QCOMPARE(outline->geometry(), w->khung_xem->rect());
        // Qt paints sibling widgets in the order of children(), the last one on top, and raise()
        // moves a widget to the end. Children that are not widgets, such as the layout, are
        // skipped.
        const auto topmost = [this] {
            QWidget* last = nullptr;
            for (QObject* child : w->khung_xem->children())
                if (child->isWidgetType())
                    last = static_cast<QWidget*>(child);
            return last;
        };
        QCOMPARE(topmost(), outline);

        auto* added = new QLabel(QStringLiteral("new row"));
        w->khung_xem->layout()->addWidget(added);
        // Adding the label to the layout makes it the column's newest child, which would cover the
        // outline. The outline must be back on top at once, as this check does not wait.
        QCOMPARE(topmost(), outline);

        w->resize(1300, 800);
        QTRY_COMPARE(outline->geometry(), w->khung_xem->rect());
        QCOMPARE(topmost(), outline);
    }

    void status_chip_tones_data()
    {
        // Each row runs status_chip_tones once, pairing a tone name with the theme colour that the
        // dot and the text must take.
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("colour");
        QTest::newRow("ok") << "ok" << QString(theme::GREEN);
        QTest::newRow("busy") << "busy" << QString(theme::AMBER);
        QTest::newRow("bad") << "bad" << QString(theme::RED);
    }
    void status_chip_tones()
    {
        QFETCH(QString, tone);
        QFETCH(QString, colour);
        w->set_status(QStringLiteral("Reading the file…"), tone);
        QVERIFY(w->lbl_status->isVisible());
        auto* text = w->lbl_status->findChild<QLabel*>(QStringLiteral("StatusText"));
        auto* dot = w->lbl_status->findChild<QFrame*>(QStringLiteral("StatusDot"));
        QCOMPARE(text->text(), QStringLiteral("Reading the file…"));
        for (QWidget* part : {static_cast<QWidget*>(w->lbl_status), static_cast<QWidget*>(dot),
                              static_cast<QWidget*>(text)})
            QCOMPARE(part->property("tone").toString(), tone);
        QCOMPARE(dot->size(), QSize(6, 6));
        QTRY_COMPARE(w->lbl_status->height(), w->lbl_status->sizeHint().height());  // centred in the bar, not stretched
        // Point (3, 3) is in the middle of the 6 by 6 dot, away from its edges, where blending
        // with the background could change the colour.
        QVERIFY(pixels::close_to(pixels::at(*dot, QPoint(3, 3)), QColor(colour).rgb(), 3));
        QCOMPARE(text->palette().color(QPalette::WindowText), QColor(colour));

        // An empty text hides the chip and also clears the label, so an old message cannot
        // reappear with the next one.
        w->set_status(QString());
        QVERIFY(!w->lbl_status->isVisible());
        QCOMPARE(text->text(), QString());
    }

    void status_tone_defaults_to_busy()
    {
        w->set_status(QStringLiteral("Working"));
        QCOMPARE(w->lbl_status->property("tone").toString(), QStringLiteral("busy"));
    }

    void clip_name_elided_in_the_middle()
    {
        const QString name = QStringLiteral("A001_C012_shot-number-with-a-very-long-description-of-the-take_v03.mov");
        // clip_name() returns a reference, so the name can be set without loading a file. The
        // resize to the minimum width then makes the strip fit it again.
        inner(*w).clip_name() = name;
        w->resize(1040, 800);
        QTRY_VERIFY(w->lbl_file->text().contains(QChar(0x2026)));
        const QString shown = w->lbl_file->text();
        QVERIFY2(shown.startsWith(QStringLiteral("A001_C0")) && shown.endsWith(QStringLiteral("v03.mov")),
                 qPrintable(shown));
        // The label gets all the width the elided text needs: no character is cut off at its end.
        QTRY_VERIFY(w->lbl_file->fontMetrics().horizontalAdvance(shown) <= w->lbl_file->contentsRect().width());
        // The unused width must stay below that of two W's: if a W is 11 pixels wide, at most 21
        // may be left over.
        QVERIFY(w->lbl_file->contentsRect().width() - w->lbl_file->fontMetrics().horizontalAdvance(shown)
                < w->lbl_file->fontMetrics().horizontalAdvance(QStringLiteral("WW")));  // and little is lost

        // A wider strip shows the whole name again.
        w->resize(1560, 900);
        QTRY_COMPARE(w->lbl_file->text(), name);
    }

    void clip_name_left_alone_without_room()
    {
        inner(*w).clip_name() = QStringLiteral("clip.mov");
        // 40 pixels of room or less: the strip's width less its margins, two gaps and the meta text.
        const int tight = 2 * theme::PAD + 2 * theme::GAP + w->lbl_meta->sizeHint().width() + 40;
        // A marker text: if it survives the call to _place_overlay, the label was not written at
        // all.
        w->lbl_file->setText(QStringLiteral("as it was"));
        w->clip_strip->resize(tight, w->clip_strip->height());
        w->_place_overlay();
        QCOMPARE(w->lbl_file->text(), QStringLiteral("as it was"));
        // The room grows from 40 to 140 pixels, enough for the short name, so the marker is now
        // replaced.
        w->clip_strip->resize(tight + 100, w->clip_strip->height());
        w->_place_overlay();
        QCOMPARE(w->lbl_file->text(), QStringLiteral("clip.mov"));
    }

    void second_toast_replaces_the_first()
    {
        // The first toast would end at 400 ms. The second starts at about 250 and ends at about
        // 650, so at 500 the label is visible only if the first countdown was cancelled.
        w->toast(QStringLiteral("first"), 400);
        QTest::qWait(250);
        w->toast(QStringLiteral("second"), 400);
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("second"));
        QTest::qWait(250);
        QVERIFY(w->lbl_toast->isVisible());  // the first countdown would have ended here
        QTRY_VERIFY_WITH_TIMEOUT(!w->lbl_toast->isVisible(), 1000);
    }

    void toast_placed_over_the_video()
    {
        w->toast(QStringLiteral("IN  00:00:05"));
        const QRect video = in_central(*w, w->video);
        const QRect toast = w->lbl_toast->geometry();
        QVERIFY(toast.width() < video.width());
        // One pixel of difference is allowed because an odd and an even width cannot share an
        // exact centre.
        QVERIFY(std::abs(toast.center().x() - video.center().x()) <= 1);
        // Top plus height is used because QRect::bottom() is one less than the true edge. For a
        // video at 80 with height 600, the toast must end at 662.
        QCOMPARE(toast.top() + toast.height(), video.top() + video.height() - 18);

        // Wider than the video: kept aligned with its left edge.
        w->toast(QString(400, QLatin1Char('W')));
        // Centring would push such a toast out past the left side: 4000 pixels over a video of
        // 1000 would start 1500 to its left.
        QVERIFY(w->lbl_toast->width() > w->video->width());
        QCOMPARE(w->lbl_toast->x(), video.left());
    }

    void pill_shows_progress_data()
    {
        QTest::addColumn<int>("pct");
        QTest::addColumn<QString>("number");
        // At 0 the number stays empty and its label hidden, so the pill keeps its bare width.
        QTest::newRow("0 %") << 0 << "";
        QTest::newRow("37 %") << 37 << "37%";
    }
    void pill_shows_progress()
    {
        QFETCH(int, pct);
        QFETCH(QString, number);
        w->_bat_pill();
        QVERIFY(w->pill->isVisible());
        const int bare = w->pill->width();
        // Setting the percentage changes nothing on screen; _ve_lai_pill is what carries it into
        // the label and the pill's width.
        w->_pill_pct = pct;
        w->_ve_lai_pill();
        QCOMPARE(w->pill->lbl->text(), QStringLiteral("Processing"));
        QCOMPARE(w->pill->lbl_so->text(), number);
        QCOMPARE(w->pill->lbl_so->isVisible(), !number.isEmpty());
        // Both sides are compared as booleans: the pill must grow when a number shows and must not
        // when there is none.
        QCOMPARE(w->pill->width() > bare, !number.isEmpty());
        QCOMPARE(w->pill->height(), 32);
        w->_tat_pill();
        QVERIFY(!w->pill->isVisible());
    }

    void pill_keeps_to_the_video_corner()
    {
        w->_bat_pill();
        // The pill's right and bottom edges must lie 16 pixels inside the video's. Both rectangles
        // are read afresh at each call, so the same check serves after a resize.
        const auto check = [this] {
            const QRect video = in_central(*w, w->video);
            const QRect pill = w->pill->geometry();
            return pill.left() + pill.width() == video.left() + video.width() - 16 &&
                   pill.top() + pill.height() == video.top() + video.height() - 16;
        };
        QVERIFY(check());
        w->resize(1200, 700);
        QTRY_VERIFY(check());
        // A pill that was never started is not placed.
        w->_tat_pill();
        const QPoint hidden_at = w->pill->pos();
        w->resize(1500, 880);
        // Waits until the new size has arrived; otherwise the next check could pass before the
        // pill had any chance to move.
        QTRY_COMPARE(w->size(), QSize(1500, 880));
        QCOMPARE(w->pill->pos(), hidden_at);
    }

    void zoom_window_toggles_maximised()
    {
        // The window system may maximise with a delay, so the test waits for each state before the
        // next call toggles it again.
        w->_zoom_window();
        QTRY_VERIFY(w->isMaximized());
        w->_zoom_window();
        QTRY_VERIFY(!w->isMaximized());
    }
};

// Creates the QApplication that initTestCase styles, then runs the private slots. The moc file is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
