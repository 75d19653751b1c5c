// The window's keys. Single-key shortcuts work window-wide but stand aside while a text field has the focus, so
// that a digit typed into a number field is a digit.
#include "ui/main_window.h"

#include "ui/widgets/timeline.h"

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

namespace app {

std::function<void()> MainWindow::_guarded(std::function<void()> operation) const
{
    return [operation = std::move(operation)] {
        if (!qobject_cast<QLineEdit*>(QApplication::focusWidget()))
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
    bind(Qt::Key_Home, [this] { seek(timeline->in_f); });
    bind(Qt::Key_End, [this] { seek(timeline->out_f); });

    // The File menu's Open item carries this key once the menu bar exists; a menu item is not guarded.
    auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    open->setContext(Qt::WindowShortcut);
    connect(open, &QShortcut::activated, this, [this] { open_dialog(); });
}

}  // namespace app
