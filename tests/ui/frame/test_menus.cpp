// The menu bar of a real window: its menus and items in order with their keys, the column items kept in step
// with the top-bar toggles, the items that wait for their operation, Quit, and the guard that keeps single
// keys out of text fields.
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/clips.h"
#include "support/modal.h"
#include "ui/main_window.h"
#include "ui/window_internals.h"
#include "ui/widgets/o_nhap.h"
#include "ui/widgets/quiet_slider.h"
#include "ui/widgets/slider_row.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using app::MainWindow;

namespace {

// "Text [keys]" for each item, "|" for a separator.
QStringList items(QMenu* menu)
{
    QStringList shown;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            shown << QStringLiteral("|");
            continue;
        }
        QString text = action->text();
        if (!action->shortcut().isEmpty())
            text += QStringLiteral(" [%1]").arg(action->shortcut().toString(QKeySequence::PortableText));
        shown << text;
    }
    return shown;
}

QMenu* menu_titled(MainWindow& window, const QString& title)
{
    for (QAction* top : window.menuBar()->actions()) {
        if (top->text() == title)
            return top->menu();
    }
    return nullptr;
}

QAction* action_named(MainWindow& window, const QString& text)
{
    for (QAction* top : window.menuBar()->actions())
        for (QAction* action : top->menu()->actions())
            if (action->text() == text)
                return action;
    return nullptr;
}

}  // namespace

class TestMenus : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> w;

private slots:
    void initTestCase()
    {
        qputenv("VELLUMO_CHANNEL", "external");
        qputenv("VELLUMO_VERSION", "3.7.18");
        i18n::set_lang(QStringLiteral("en"));
        qApp->setStyleSheet(theme::QSS());
        QVERIFY(QDir().mkpath(QDir::homePath()));  // the test's own home starts out missing
    }

    void init()
    {
        w = std::make_unique<MainWindow>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    void menus_in_order()
    {
        QStringList titles;
        for (QAction* top : w->menuBar()->actions())
            titles << top->text();
        QCOMPARE(titles, (QStringList{"Vellumo", "File", "Edit", "View", "Window"}));

        QCOMPARE(items(menu_titled(*w, "Vellumo")),
                 (QStringList{"About Vellumo", "Preferences… [" + QKeySequence(QKeySequence::Preferences)
                                                                     .toString(QKeySequence::PortableText) + "]",
                              "Check for updates…"})
                     .replaceInStrings(" []", ""));
        QCOMPARE(items(menu_titled(*w, "File")),
                 (QStringList{"Open Video… [Ctrl+O]", "|", "Export GIF… [Ctrl+E]", "Save Frame… [Ctrl+Shift+S]", "|",
                              "Quit [Ctrl+Q]"}));
        QCOMPARE(items(menu_titled(*w, "Edit")),
                 (QStringList{"Undo [Ctrl+Z]", "Redo [Ctrl+Shift+Z]", "|", "Crop by dragging on the preview [Ctrl+Alt+C]",
                              "Reset All Adjustments [Ctrl+Alt+R]", "|", "Copy GIF [Ctrl+C]"}));
        QCOMPARE(items(menu_titled(*w, "View")),
                 (QStringList{"Export Settings Column [Ctrl+Shift+I]", "Adjust Column [Ctrl+Shift+G]",
                              "Clipboard Board [Ctrl+Shift+V]", "|", "Zoom In [Ctrl+=]", "Zoom Out [Ctrl+-]",
                              "Actual Size [Ctrl+0]"}));
        QCOMPARE(items(menu_titled(*w, "Window")), (QStringList{"Minimize [Ctrl+M]", "Zoom"}));

        const QList<QAction*> application = menu_titled(*w, "Vellumo")->actions();
        QCOMPARE(application[0]->menuRole(), QAction::AboutRole);
        QCOMPARE(application[1]->menuRole(), QAction::PreferencesRole);
        QCOMPARE(application[2]->menuRole(), QAction::ApplicationSpecificRole);
    }

    // The column items follow their toggles, which do the work.
    void column_items_follow_their_toggles()
    {
        const QList<std::pair<QAction*, QToolButton*>> pairs{
            {w->act_col_side, w->btn_side_tgl}, {w->act_col_grade, w->btn_grade_tgl}, {w->act_col_board, w->btn_board_tgl}};
        for (const auto& [item, toggle] : pairs) {
            QVERIFY(item->isCheckable());
            QCOMPARE(item->isChecked(), toggle->isChecked());
            QCOMPARE(item->isEnabled(), toggle->isEnabled());
            toggle->setChecked(!toggle->isChecked());
            QCOMPARE(item->isChecked(), toggle->isChecked());
        }
        QVERIFY(!w->act_col_side->isChecked());
    }

    // The settings column is open at start: its item hides it and unchecks both; the toggle checks the item again.
    void settings_column_item_and_toggle_in_step()
    {
        QVERIFY(w->act_col_side->isEnabled());
        QVERIFY(w->act_col_side->isChecked());
        QTRY_VERIFY(w->side->isVisible());
        w->act_col_side->trigger();
        QVERIFY(!w->btn_side_tgl->isChecked());
        QVERIFY(!w->act_col_side->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!w->side->isVisible(), 3000);
        w->btn_side_tgl->click();
        QVERIFY(w->act_col_side->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(w->side->isVisible(), 3000);
    }

    // The item flips the toggle, whose handler shows or hides the column; the toggle checks the item again.
    void adjust_column_item_and_toggle_in_step()
    {
        QVERIFY(w->act_col_grade->isEnabled());
        w->act_col_grade->trigger();
        QVERIFY(w->btn_grade_tgl->isChecked());
        QVERIFY(w->act_col_grade->isChecked());
        QTRY_VERIFY(w->grade_panel->isVisible());
        w->btn_grade_tgl->click();
        QVERIFY(!w->act_col_grade->isChecked());
        w->btn_grade_tgl->click();
        QVERIFY(w->act_col_grade->isChecked());
        w->act_col_grade->trigger();
        QVERIFY(!w->btn_grade_tgl->isChecked());
        QVERIFY(!w->act_col_grade->isChecked());
    }

    // The crop item's mark follows the adjust column's box whichever of the two is used.
    void crop_item_follows_the_check_box()
    {
        QVERIFY(w->act_crop_drag->isEnabled());
        QVERIFY(!w->act_crop_drag->isChecked());
        w->act_crop_drag->trigger();
        QVERIFY(w->chk_crop->isChecked());
        QVERIFY(w->act_crop_drag->isChecked());
        w->chk_crop->click();
        QVERIFY(!w->chk_crop->isChecked());
        QVERIFY(!w->act_crop_drag->isChecked());
        w->chk_crop->click();
        QVERIFY(w->act_crop_drag->isChecked());
    }

    // Reset is unavailable until some adjustment differs from its default, and goes unavailable again after it.
    void reset_item_waits_for_an_adjustment()
    {
        QVERIFY(!w->act_grade_reset->isEnabled());
        widgets::SliderRow* exposure = inner(*w).grade_rows().value(QStringLiteral("exposure"));
        QVERIFY(exposure);
        exposure->slider->setValue(40);
        QCOMPARE(w->grade.exposure, 40);
        QVERIFY(w->act_grade_reset->isEnabled());
        w->act_grade_reset->trigger();
        QCOMPARE(w->grade.exposure, 0);
        QVERIFY(!w->act_grade_reset->isEnabled());
    }

    // Open starts in the home folder, and once a clip is open, in that clip's folder; cancelling changes nothing.
    void open_dialog_starts_where_the_clip_is()
    {
        QTemporaryDir temp;
        const QString folder = temp.filePath(QStringLiteral("cảnh quay/ngày 2"));
        QVERIFY(QDir().mkpath(folder));
        const QString clip = clips::numbered(folder + QStringLiteral("/take one.mp4"));

        const auto opened_in = [this] {
            QString shown;
            modal::when_shown([&shown](QWidget* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                shown = files ? files->directory().absolutePath() : dialog->metaObject()->className();
                dialog->close();
            });
            action_named(*w, "Open Video…")->trigger();
            return shown;
        };
        QCOMPARE(opened_in(), QDir::homePath());
        w->load(clip);
        QVERIFY(w->info);
        QCOMPARE(opened_in(), QDir(folder).absolutePath());
        QCOMPARE(w->info->path, clip);
    }

    // Ctrl+C with digits selected in the height field copies the digits; with the video focused it starts the GIF.
    void copy_takes_the_selected_digits()
    {
        QTemporaryDir temp;
        w->load(clips::numbered(temp.filePath(QStringLiteral("clip.mp4"))));
        QVERIFY(w->info);
        QApplication::clipboard()->clear();
        w->ed_h->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->ed_h));
        w->ed_h->selectAll();
        const QString digits = w->ed_h->selectedText();
        QVERIFY(!digits.isEmpty());
        QTest::keyClick(w->ed_h, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), digits);
        QVERIFY(!w->export_thread);

        w->video->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->video));
        action_named(*w, "Copy GIF")->trigger();
        QVERIFY(w->export_thread || w->_preview_done);
    }

    // 0 typed into the width field is a digit there; with the video clicked it fits the timeline again.
    void zero_is_a_digit_in_a_field_and_a_zoom_reset_elsewhere()
    {
        QTemporaryDir temp;
        w->load(clips::numbered(temp.filePath(QStringLiteral("clip.mp4"))));
        QVERIFY(w->info);
        w->zoom_in();
        const double zoomed = w->timeline->zoom;
        QVERIFY(zoomed > 1.0);

        w->ed_w->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->ed_w));
        w->ed_w->selectAll();
        QTest::keyClick(w->ed_w, Qt::Key_0);
        QCOMPARE(w->ed_w->text(), QStringLiteral("0"));
        QCOMPARE(w->timeline->zoom, zoomed);

        QTest::mouseClick(w->video, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->video));
        QTest::keyClick(w->video, Qt::Key_0);
        QCOMPARE(w->timeline->zoom, 1.0);
    }

    void window_items()
    {
        action_named(*w, "Zoom")->trigger();
        QTRY_VERIFY(w->isMaximized());
        action_named(*w, "Zoom")->trigger();
        QTRY_VERIFY(!w->isMaximized());
    }

    void quit_closes_the_window()
    {
        QAction* quit = action_named(*w, "Quit");
        QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        quit->trigger();
        QVERIFY(!w->isVisible());
    }

    // A key typed into a text field is the field's; drop-downs, buttons and sliders with the focus do not block.
    void guard_keeps_keys_out_of_text_fields()
    {
        auto* field = new QLineEdit(w->side);
        auto* slider = new QSlider(Qt::Horizontal, w->side);
        field->show();
        slider->show();
        int runs = 0;
        const std::function<void()> guarded = w->_guarded([&runs] { ++runs; });

        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        guarded();
        QCOMPARE(runs, 0);

        slider->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), slider);
        guarded();
        QCOMPARE(runs, 1);

        w->video->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->video));
        guarded();
        QCOMPARE(runs, 2);
    }

    void cleanup() { w.reset(); }
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
