// The menu bar and the window's single-key shortcuts. Every item and key only calls an operation of another flow;
// this file decides which exist, their order, texts and keys, and keeps single keys out of text fields.
#include "ui/main_window.h"

#include "core/base/error.h"
#include "core/base/identity.h"
#include "presentation/i18n.h"
#include "ui/desktop.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolButton>

namespace app {

namespace {

// An item with its text, its key sequence (none when empty) and its target; an item whose operation the
// window does not offer yet is shown unavailable.
QAction* item(QMenu* menu, const QString& key, const QKeySequence& sequence = {},
              std::function<void()> target = {})
{
    QAction* action = menu->addAction(i18n::t(key));
    action->setShortcut(sequence);
    if (target)
        QObject::connect(action, &QAction::triggered, menu, std::move(target));
    else
        action->setEnabled(false);
    return action;
}

// A column item: checked as its top-bar toggle is, following it, and flipping it when chosen, so that the
// toggle's own handler does the work and the two never disagree.
QAction* column_item(QMenu* menu, const QString& key, const QKeySequence& sequence, QToolButton* toggle)
{
    QAction* action = menu->addAction(i18n::t(key));
    action->setShortcut(sequence);
    action->setCheckable(true);
    action->setChecked(toggle->isChecked());
    action->setEnabled(toggle->isEnabled());
    QObject::connect(toggle, &QToolButton::toggled, action, &QAction::setChecked);
    QObject::connect(action, &QAction::triggered, toggle, [toggle, action] {
        toggle->click();
        action->setChecked(toggle->isChecked());  // a refused click leaves both as they were
    });
    return action;
}

bool typing_into(const QWidget* focus)
{
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus);
}

}  // namespace

void MainWindow::_build_menubar()
{
    QMenuBar* bar = menuBar();
    const QString name = identity::current().APP_NAME;

    // On macOS Qt moves these three into the application menu by their roles; elsewhere this is an ordinary
    // first menu titled with the program's name.
    QMenu* application = bar->addMenu(name);
    QAction* about = application->addAction(i18n::t(QStringLiteral("dyn.about_app"), {{QStringLiteral("app"), name}}));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] { show_prefs(QStringLiteral("about")); });
    item(application, QStringLiteral("menu.prefs"), QKeySequence::Preferences, [this] { show_prefs(); })
        ->setMenuRole(QAction::PreferencesRole);
    item(application, QStringLiteral("menu.update"), {}, [this] { check_update(true); })
        ->setMenuRole(QAction::ApplicationSpecificRole);

    QMenu* file = bar->addMenu(i18n::t(QStringLiteral("menu.file")));
    item(file, QStringLiteral("menu.open"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { open_dialog(); });
    file->addSeparator();
    item(file, QStringLiteral("menu.export"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { export_gif(); });
    item(file, QStringLiteral("menu.snap"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S), [this] { capture_frame(); });
#ifndef Q_OS_MACOS
    // macOS has Quit in its application menu; elsewhere it ends the File menu. Quitting is closing the window.
    file->addSeparator();
    QAction* quit = file->addAction(i18n::t(QStringLiteral("menu.quit")));
    // The platform's Quit keys where it has them (Ctrl+Q on Linux desktops); Ctrl+Q where it names none.
    const QList<QKeySequence> quit_keys = QKeySequence::keyBindings(QKeySequence::Quit);
    quit->setShortcut(quit_keys.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : quit_keys.first());
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &QWidget::close);
#endif

    QMenu* edit = bar->addMenu(i18n::t(QStringLiteral("menu.edit")));
    item(edit, QStringLiteral("menu.undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undo(); });
    item(edit, QStringLiteral("menu.redo"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), [this] { redo(); });
    edit->addSeparator();
    // The crop item flips the adjust column's check box, whose toggled signal sets the item's mark.
    act_crop_drag = item(edit, QStringLiteral("grade.drag_crop"), QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_C),
                         [this] { chk_crop->toggle(); });
    act_crop_drag->setCheckable(true);
    act_crop_drag->setChecked(chk_crop->isChecked());
    connect(act_crop_drag, &QAction::triggered, this, [this] { act_crop_drag->setChecked(chk_crop->isChecked()); });
    connect(chk_crop, &QCheckBox::toggled, act_crop_drag, &QAction::setChecked);
    act_grade_reset = item(edit, QStringLiteral("grade.reset_menu"), QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_R),
                           [this] { reset_grade(); });
    act_grade_reset->setEnabled(!grade.flat());  // the adjust column's refresh keeps it so
    edit->addSeparator();
    item(edit, QStringLiteral("act.copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { _copy_shortcut(); });

    QMenu* view = bar->addMenu(i18n::t(QStringLiteral("menu.view")));
    act_col_side = column_item(view, QStringLiteral("menu.col_side"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I),
                               btn_side_tgl);
    act_col_grade = column_item(view, QStringLiteral("menu.col_grade"),
                                QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_G), btn_grade_tgl);
    act_col_board = column_item(view, QStringLiteral("menu.col_board"),
                                QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_V), btn_board_tgl);
    view->addSeparator();
    item(view, QStringLiteral("menu.zoom_in"), QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoom_in(); });
    item(view, QStringLiteral("menu.zoom_out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoom_out(); });
    item(view, QStringLiteral("menu.zoom_reset"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { zoom_reset(); });

    QMenu* window = bar->addMenu(i18n::t(QStringLiteral("menu.window")));
    item(window, QStringLiteral("menu.minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] { showMinimized(); });
    item(window, QStringLiteral("menu.zoom_win"), {}, [this] { _zoom_window(); });
}

void MainWindow::_copy_shortcut()
{
    // Digits selected in the width or height field are what the user means to copy.
    if (const auto* field = qobject_cast<const QLineEdit*>(QApplication::focusWidget()); field && field->hasSelectedText()) {
        try {
            copy_text(field->selectedText());
        } catch (const vellumo::Error&) {
        }
        return;
    }
    copy_gif();
}

std::function<void()> MainWindow::_guarded(std::function<void()> operation) const
{
    return [operation = std::move(operation)] {
        if (!typing_into(QApplication::focusWidget()))
            operation();
    };
}

void MainWindow::_install_shortcuts()
{
    const auto bind = [this](const QKeySequence& keys, std::function<void()> operation) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, _guarded(std::move(operation)));
    };
    bind(Qt::Key_Space, [this] { toggle_play(); });
    bind(Qt::Key_Left, [this] { step(-1); });
    bind(Qt::Key_Right, [this] { step(1); });
    bind(QKeySequence(Qt::SHIFT | Qt::Key_Left), [this] { step(-10); });
    bind(QKeySequence(Qt::SHIFT | Qt::Key_Right), [this] { step(10); });
    bind(Qt::Key_L, [this] { btn_loop->toggle(); });
    bind(Qt::Key_Home, [this] { seek(_cut.in_f()); });
    bind(Qt::Key_End, [this] { seek(_cut.out_f()); });
    bind(Qt::Key_I, [this] { mark_in(); });
    bind(Qt::Key_O, [this] { mark_out(); });
    bind(Qt::Key_X, [this] { clear_trim(); });
    bind(QKeySequence(Qt::ALT | Qt::Key_X), [this] { clear_trim(); });
    bind(Qt::Key_R, [this] { btn_reverse->toggle(); });
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
                                     QKeySequence(Qt::SHIFT | Qt::Key_Plus)})
        bind(keys, [this] { zoom_in(); });
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::Key_Underscore)})
        bind(keys, [this] { zoom_out(); });
    bind(Qt::Key_0, [this] { zoom_reset(); });
}

}  // namespace app
