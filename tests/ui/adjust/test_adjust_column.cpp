// The adjust column as the user works it: sliders, typed and dragged numbers, double-click resets, crop by
// dragging with Enter and Esc, the Reset button and the column toggle, with the real window and video view.
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/clips.h"
#include "ui/adjust/grade_fields.h"
#include "ui/main_window.h"
#include "ui/window_internals.h"
#include "ui/widgets/quiet_slider.h"
#include "ui/widgets/scrub_edit.h"
#include "ui/widgets/slider_row.h"
#include "ui/widgets/tap_label.h"
#include "ui/widgets/video_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using app::MainWindow;

// Each test works on a fresh window that init() opens with the column showing and the still in the
// view. The temporary folder and the still are shared by the whole run, so tests that write clips
// there use file names of their own.
class TestAdjustColumn : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QImage _frame;  // a colourful still, in the form decoded frames reach the view
    std::unique_ptr<MainWindow> w;

    // A name without a row gives a null pointer, and callers use the result unchecked, so pass a
    // field known to have one.
    widgets::SliderRow* row(const char* field) const { return inner(*w).grade_rows().value(QLatin1String(field)); }
    widgets::ScrubEdit* box(const char* field) const
    {
        // Looks among the slider rows first, then among the boxes that stand without a slider,
        // such as off_x and off_y.
        return inner(*w).grade_rows().contains(QLatin1String(field))
                   ? row(field)->edit
                   : inner(*w).grade_scrubs().value(QLatin1String(field));
    }

    // Types into a number box and finishes with Enter, as a user does.
    static void type_into(widgets::ScrubEdit* edit, const QString& text)
    {
        edit->setFocus();
        // With the old text selected, the first typed character replaces it; otherwise "12.5"
        // would be inserted into the number already there.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Waits for the coalesced redraw to have run.
    [[nodiscard]] bool settle() const
    {
        // Returns at once when no redraw is pending, so call it after the change, not before. It
        // gives false when the timer is still running after qWaitFor's default timeout, which is
        // why callers wrap it in QVERIFY.
        return QTest::qWaitFor([this] { return !w->_grade_hen->isActive(); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        // Set before a window exists, because the tests compare English titles, toasts and labels.
        i18n::set_lang(QStringLiteral("en"));
        qApp->setStyleSheet(theme::QSS());
        _frame = clips::picture(_dir.filePath(QStringLiteral("frame.png")), QSize(320, 180));
    }

    void init()
    {
        w = std::make_unique<MainWindow>();
        w->show();
        // isVisible() is true only inside a shown window, so the checks on the column and the
        // Reset button need the window up first.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->btn_grade_tgl->click();
        QVERIFY(w->grade_panel->isVisible());
        w->video->set_image(_frame);
    }

    // Destroying the window drops its grade, crop mode and pending timers, so the next test starts
    // from neutral values.
    void cleanup() { w.reset(); }

    void cards_in_working_order()
    {
        QStringList titles;
        for (QLabel* label : w->grade_panel->findChildren<QLabel*>(QStringLiteral("GroupTitle")))
            titles << label->text();
        // findChildren walks the object tree and not the screen, so this compares the order in the
        // tree; the loop below measures real positions.
        QCOMPARE(titles, (QStringList{"LIGHT", "COLOUR", "TRANSFORM", "CROP"}));
        // Rows in the order of their cards, top to bottom.
        const QStringList fields{"exposure", "contrast", "highlight", "shadow", "temp",   "tint",   "saturation",
                                 "zoom",     "rotate",   "crop_l",    "crop_r", "crop_t", "crop_b"};
        int last_y = -1;
        for (const QString& field : fields) {
            widgets::SliderRow* r = inner(*w).grade_rows().value(field);
            QVERIFY2(r, qPrintable(field));
            // Rows sit in different cards, so their own y values are not comparable; mapping each
            // origin to the panel gives one scale. The start value of -1 lets a first row at y 0
            // pass, and the strict comparison refuses two rows at the same height.
            const int y = r->mapTo(w->grade_panel, QPoint(0, 0)).y();
            QVERIFY2(y > last_y, qPrintable(field));
            last_y = y;
        }
        QCOMPARE(row("zoom")->slider->minimum(), 25);
        QCOMPARE(row("zoom")->slider->maximum(), 400);
        QCOMPARE(row("zoom")->edit->text(), QStringLiteral("100"));
        QCOMPARE(row("rotate")->slider->minimum(), -180);
        QCOMPARE(row("crop_b")->slider->maximum(), 95);
        QCOMPARE(inner(*w).grade_scrubs().value(QStringLiteral("off_x"))->accessibleName(),
                 QStringLiteral("Position off_x"));
    }

    void toggle_shows_and_hides_the_column()
    {
        w->btn_grade_tgl->click();
        QVERIFY(!w->grade_panel->isVisible());
        // Opening the column from code rather than by a click must leave the button checked too,
        // or the next click would go the wrong way.
        w->_toggle_grade(true);
        QVERIFY(w->grade_panel->isVisible());
        QVERIFY(w->btn_grade_tgl->isChecked());
    }

    void a_burst_of_slider_moves_is_drawn_once_with_the_last_value()
    {
        QSignalSpy redraws(w->_grade_hen, &QTimer::timeout);
        const QImage before = w->video->image();
        // Twenty moves, -5 down to -100, without returning to the event loop, so the redraw timer
        // cannot fire in between.
        for (int v = -5; v >= -100; v -= 5)
            row("saturation")->slider->setValue(v);
        // The grade takes each value immediately; it is the picture that waits for the timer.
        QCOMPARE(w->grade.saturation, -100);
        QCOMPARE(w->video->image(), before);  // nothing regraded yet: the burst waits for its one redraw
        QTRY_COMPARE(redraws.count(), 1);
        // Time for a stray second timeout to arrive: the count must still be 1 after it, which a
        // repeating timer would break.
        QTest::qWait(50);
        QCOMPARE(redraws.count(), 1);
        QCOMPARE(w->video->image(), grade::render(w->video->raw(), w->grade));
        // Saturation −100 is grey: every channel equal.
        const QRgb pixel = w->video->image().pixel(100, 60);
        QCOMPARE(qRed(pixel), qGreen(pixel));
        QCOMPARE(qGreen(pixel), qBlue(pixel));
    }

    // Ties round to the even neighbour: 12.5 gives 12, 13.5 gives 14 and -7.5 gives -8. "12,6" is
    // no tie; it gives 13 if the comma is read as a decimal point. 250 is cut to 95, the top of
    // the crop range.
    void typed_halves_go_to_the_even_neighbour_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::newRow("12.5 down") << "exposure" << "12.5" << 12.0;
        QTest::newRow("13.5 up") << "contrast" << "13.5" << 14.0;
        QTest::newRow("-7.5 away") << "tint" << "-7.5" << -8.0;
        QTest::newRow("decimal comma") << "crop_l" << "12,6" << 13.0;
        QTest::newRow("past the top") << "crop_t" << "250" << 95.0;
        QTest::newRow("position box") << "off_x" << "-7.5" << -8.0;
        QTest::newRow("rotation, whole steps") << "rotate" << "-90" << -90.0;
    }
    void typed_halves_go_to_the_even_neighbour()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        type_into(box(field.toLatin1().constData()), typed);
        QCOMPARE(app::grade_field(w->grade, field), stored);
        // off_x has a box but no row, so there is no slider to compare for it.
        if (inner(*w).grade_rows().contains(field))
            QCOMPARE(inner(*w).grade_rows().value(field)->slider->value(), int(stored));
        QVERIFY(settle());
        QCOMPARE(w->video->image(), grade::render(w->video->raw(), w->grade));
    }

    void double_click_on_a_label_resets_what_it_names()
    {
        w->_grade_set(QStringLiteral("off_x"), 30);
        w->_grade_set(QStringLiteral("off_y"), -20);
        w->_grade_set(QStringLiteral("zoom"), 250);
        // Exposure is changed as a bystander: it must still be 40 after both double-clicks.
        w->_grade_set(QStringLiteral("exposure"), 40);

        widgets::TapLabel* position = nullptr;
        // The label is found by its English text, one label standing for both off_x and off_y.
        for (auto* label : w->grade_panel->findChildren<widgets::TapLabel*>())
            if (label->text() == QStringLiteral("Position:"))
                position = label;
        QVERIFY(position);
        QTest::mouseDClick(position, Qt::LeftButton);
        QCOMPARE(w->grade.off_x, 0);
        QCOMPARE(w->grade.off_y, 0);
        QCOMPARE(box("off_x")->text(), QStringLiteral("0"));
        QCOMPARE(box("off_y")->text(), QStringLiteral("0"));
        QCOMPARE(w->grade.zoom, 250);  // only what the label names

        QTest::mouseDClick(row("zoom")->lbl, Qt::LeftButton);
        QCOMPARE(w->grade.zoom, 100);
        QCOMPARE(row("zoom")->slider->value(), 100);
        QCOMPARE(w->grade.exposure, 40);
    }

    void a_held_slider_draws_from_the_small_copy_until_let_go()
    {
        // The still is enlarged from 320 to 1920 pixels wide so that the held and released widths
        // below can be told apart.
        w->video->set_image(_frame.scaled(1920, 1080));
        // setSliderDown emits the slider's pressed and released signals as a mouse would, without
        // needing the handle's position.
        row("contrast")->slider->setSliderDown(true);
        QVERIFY(w->video->nhanh());
        row("contrast")->slider->setValue(40);
        QVERIFY(settle());
        QCOMPARE(w->video->image().width(), widgets::VideoView::XEM_NHANH);
        // No settle() follows: letting go must bring back the larger picture, graded, before the
        // call returns.
        row("contrast")->slider->setSliderDown(false);
        QVERIFY(!w->video->nhanh());
        QCOMPARE(w->video->image().width(), widgets::VideoView::XEM_W);
        QCOMPARE(w->video->image(), grade::render(w->video->raw(), w->grade));

        // Dragging a number box sideways holds it the same way.
        widgets::ScrubEdit* x = box("off_x");
        const QPoint at = x->rect().center();
        QTest::mousePress(x, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(x, at + QPoint(20, 0));
        QVERIFY(w->video->nhanh());
        // The box moves half a unit per pixel, so 20 pixels to the right take it from 0 to 10.
        QCOMPARE(w->grade.off_x, 10);
        QTest::mouseRelease(x, Qt::LeftButton, Qt::NoModifier, at + QPoint(20, 0));
        QVERIFY(!w->video->nhanh());
    }

    void crop_mode_ends_with_enter_or_esc_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("left");
        QTest::newRow("Enter keeps") << int(Qt::Key_Return) << 20.0;
        QTest::newRow("Esc clears") << int(Qt::Key_Escape) << 0.0;
    }
    void crop_mode_ends_with_enter_or_esc()
    {
        QFETCH(int, key);
        QFETCH(double, left);
        // Four different values, so that two sides swapped by mistake would show in the
        // comparison.
        w->_grade_set(QStringLiteral("crop_l"), 20);
        w->_grade_set(QStringLiteral("crop_r"), 10);
        w->_grade_set(QStringLiteral("crop_t"), 5);
        w->_grade_set(QStringLiteral("crop_b"), 15);
        w->chk_crop->setChecked(true);
        QVERIFY(w->video->crop_mode());
        // Enter and Esc end the mode through the view, so ticking the box has to move the keyboard
        // focus there.
        QCOMPARE(QApplication::focusWidget(), w->video);
        QCOMPARE(w->lbl_toast->text(), i18n::t(QStringLiteral("grade.drag_tip")));

        QTest::keyClick(w->video, Qt::Key(key));
        QVERIFY(!w->video->crop_mode());
        QVERIFY(!w->chk_crop->isChecked());
        const grade::Grade& g = w->grade;
        // `left` also selects the expected set: 20 means the four crops are kept, 0 means they are
        // cleared.
        QCOMPARE(QList<double>({g.crop_l, g.crop_r, g.crop_t, g.crop_b}),
                 left ? QList<double>({20, 10, 5, 15}) : QList<double>({0, 0, 0, 0}));
        QCOMPARE(row("crop_l")->slider->value(), int(left));
        QVERIFY(settle());
        QCOMPARE(w->video->image(), grade::render(w->video->raw(), w->grade));
    }

    void dragging_the_crop_box_moves_the_crop_rows()
    {
        w->chk_crop->setChecked(true);
        const QRectF box = w->video->_box_rect();
        // One pixel inside the left edge, at mid-height: close enough to take hold of that edge
        // and away from the corners.
        const QPoint left_edge(int(box.left()) + 1, int(box.center().y()));
        const QPoint moved = left_edge + QPoint(int(box.width() / 4), 0);
        QTest::mousePress(w->video, Qt::LeftButton, Qt::NoModifier, left_edge);
        QTest::mouseMove(w->video, moved);
        QTest::mouseRelease(w->video, Qt::LeftButton, Qt::NoModifier, moved);
        // A quarter of the uncropped box is about 25 percent; the range of 20 to 30 allows for
        // coordinates cut to whole pixels and the one-pixel offset of the grab.
        QVERIFY(w->grade.crop_l >= 20 && w->grade.crop_l <= 30);
        QCOMPARE(row("crop_l")->slider->value(), int(w->grade.crop_l));
        QVERIFY(inner(*w).btn_grade_reset()->isVisible());
    }

    void hiding_the_column_leaves_crop_mode()
    {
        // Crop mode is on when the column closes; left on, it would have no visible check box to
        // end it.
        w->chk_crop->setChecked(true);
        w->btn_grade_tgl->click();
        QVERIFY(!w->chk_crop->isChecked());
        QVERIFY(!w->video->crop_mode());
    }

    void reset_shows_only_when_something_differs_and_the_footer_stays()
    {
        QVERIFY(!inner(*w).btn_grade_reset()->isVisible());
        // Measured while the button is hidden, then compared once it shows: the button must not
        // push the size line aside.
        const QRect size_line = inner(*w).lbl_grade_size()->geometry();
        w->_grade_set(QStringLiteral("tint"), 5);
        QVERIFY(inner(*w).btn_grade_reset()->isVisible());
        QCOMPARE(inner(*w).lbl_grade_size()->geometry(), size_line);
        // Setting the value back by hand hides the button too, so it depends on the current values
        // and not on whether something was touched.
        w->_grade_set(QStringLiteral("tint"), 0);
        QVERIFY(!inner(*w).btn_grade_reset()->isVisible());

        w->_grade_set(QStringLiteral("rotate"), 45);
        w->_grade_set(QStringLiteral("crop_b"), 30);
        w->chk_crop->setChecked(true);
        QTest::mouseClick(inner(*w).btn_grade_reset(), Qt::LeftButton);
        QVERIFY(w->grade.flat());
        QVERIFY(!w->chk_crop->isChecked());
        QVERIFY(!inner(*w).btn_grade_reset()->isVisible());
        QCOMPARE(row("rotate")->slider->value(), 0);
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("All adjustments reset"));
        QVERIFY(settle());
        // With a flat grade the shown picture must equal the raw one exactly, pixel for pixel.
        QCOMPARE(w->video->image(), w->video->raw());
    }

    void a_number_being_typed_survives_a_synchronisation()
    {
        widgets::ScrubEdit* x = box("off_x");
        x->setFocus();
        x->selectAll();
        // No Enter here, so the 4 is text in the box and not yet a value in the grade. Changing
        // exposure then refreshes the column, which must not overwrite the box being typed in.
        QTest::keyClicks(x, QStringLiteral("4"));
        w->_grade_set(QStringLiteral("exposure"), 10);
        QCOMPARE(x->text(), QStringLiteral("4"));
        QCOMPARE(w->grade.off_x, 0);
    }

    void loading_a_clip_starts_it_ungraded()
    {
        // The name holds a space and a non-ASCII letter, so loading is tried with such a path as
        // well.
        const QString clip = clips::numbered(_dir.filePath(QStringLiteral("một clip.mp4")));
        w->_grade_set(QStringLiteral("saturation"), -100);
        w->_grade_set(QStringLiteral("crop_t"), 30);
        w->chk_crop->setChecked(true);
        w->load(clip);
        // The grade and its controls are checked straight after load(), without waiting; the frame
        // may arrive later, hence the QTRY below.
        QVERIFY(w->grade.flat());
        QVERIFY(!w->chk_crop->isChecked());
        QVERIFY(!w->video->crop_mode());
        QCOMPARE(row("saturation")->slider->value(), 0);
        QCOMPARE(row("crop_t")->edit->text(), QStringLiteral("0"));
        QVERIFY(!inner(*w).btn_grade_reset()->isVisible());
        QTRY_VERIFY(!w->video->raw().isNull());
        QCOMPARE(w->video->image(), w->video->raw());
        QCOMPARE(inner(*w).lbl_grade_size()->text(),
                 QStringLiteral("GIF will be %1 × %2").arg(w->st.width).arg(w->st.height));
    }

    void every_change_makes_the_built_preview_stale_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("slider") << "slider";
        QTest::newRow("crop drag") << "crop drag";
        QTest::newRow("reset") << "reset";
    }
    void every_change_makes_the_built_preview_stale()
    {
        QFETCH(QString, how);
        w->load(clips::numbered(_dir.filePath(QStringLiteral("stale.mp4"))));
        w->_grade_set(QStringLiteral("temp"), 30);
        // The pending redraw has to run before the preview is marked as built, since a redraw
        // clears that mark.
        QVERIFY(settle());
        // A built preview that matches: the readout gives its exact size.
        QDir().mkpath(QFileInfo(w->_preview_path).path());
        // A file of 5000 bytes is enough here: the test needs a size for the readout, not a GIF
        // that plays.
        clips::text_file(w->_preview_path, QByteArray(5000, 'g'));
        // Recording the current cut's job makes the preview count as matching, so the readout
        // drops the "~ " that marks an estimate.
        w->_preview_done = w->cut().job();
        w->_sync_readout();
        QVERIFY(!w->rows.value(QStringLiteral("est"))->text().startsWith(QStringLiteral("~ ")));
        if (how == QLatin1String("slider")) {
            row("tint")->slider->setValue(-20);
            QVERIFY(w->_preview_done);  // the redraw is what marks it
            QVERIFY(settle());
        } else if (how == QLatin1String("crop drag")) {
            w->chk_crop->setChecked(true);
            const QRectF box = w->video->_box_rect();
            const QPoint top(int(box.center().x()), int(box.top()) + 1);
            QTest::mousePress(w->video, Qt::LeftButton, Qt::NoModifier, top);
            // The button is still down and nothing settles: a crop drag must make the preview
            // stale during the move itself, unlike the slider, which leaves it to the redraw.
            QTest::mouseMove(w->video, top + QPoint(0, int(box.height() / 5)));
        } else {
            w->reset_grade();
            QVERIFY(settle());
        }
        QVERIFY(!w->_preview_done);
        QVERIFY(w->rows.value(QStringLiteral("est"))->text().startsWith(QStringLiteral("~ ")));
    }

    void output_size_line_follows_the_settings()
    {
        QCOMPARE(inner(*w).lbl_grade_size()->text(), QString());
        w->load(clips::numbered(_dir.filePath(QStringLiteral("size.mp4"))));
        w->st.width = 480;
        w->st.height = 270;
        // The two sizes above are written straight into the settings, which does not refresh the
        // line; this change does. The 40 percent crop must leave 480 × 270 as it is.
        w->_grade_set(QStringLiteral("crop_l"), 40);  // a crop keeps the frame's size
        QCOMPARE(inner(*w).lbl_grade_size()->text(), QStringLiteral("GIF will be 480 × 270"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAdjustColumn)
#include "test_adjust_column.moc"
