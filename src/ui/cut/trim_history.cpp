// The range to cut and the edit history: marking IN and OUT at the playhead, clearing them, and undo and redo over
// the edit state (IN, OUT, speed, direction). Every operation that changes that state records it; a plain playhead
// drag changes nothing and so records nothing.
#include "ui/main_window.h"

#include "presentation/i18n.h"
#include "ui/widgets/timeline.h"

#include <QScopeGuard>
#include <QToolButton>
#include <algorithm>

namespace app {

MainWindow::EditState MainWindow::_edit_state() const
{
    return _cut.edit_state();
}

void MainWindow::mark_in()
{
    if (!info)
        return;
    timeline->set_in(int(current_frame), true);
    _push_history();
    // The same words in every language.
    toast(QStringLiteral("IN  ") + _tc(_cut.in_f()));
}

void MainWindow::mark_out()
{
    if (!info)
        return;
    timeline->set_out(int(current_frame), true);
    _push_history();
    toast(QStringLiteral("OUT  ") + _tc(_cut.out_f()));
}

void MainWindow::clear_trim()
{
    if (!info)
        return;
    timeline->reset_trim();
    _push_history();
    toast(i18n::t(QStringLiteral("trim.cleared")));
}

void MainWindow::_reset_trim()
{
    clear_trim();
}

void MainWindow::_on_trim_changed()
{
    _cut.set_range(timeline->in_f, timeline->out_f);
}

void MainWindow::_push_history()
{
    if (!_restoring)
        _cut.record();
}

void MainWindow::_reset_history()
{
    _cut.reset_history();
}

void MainWindow::undo()
{
    const std::optional<EditState> state = _cut.step_back();
    if (!state) {
        toast(i18n::t(QStringLiteral("msg.no_undo")));
        return;
    }
    _apply_state(*state);
    toast(i18n::t(QStringLiteral("msg.undone")));
}

void MainWindow::redo()
{
    const std::optional<EditState> state = _cut.step_forward();
    if (!state) {
        toast(i18n::t(QStringLiteral("msg.no_redo")));
        return;
    }
    _apply_state(*state);
    toast(i18n::t(QStringLiteral("msg.redone")));
}

void MainWindow::_apply_state(const EditState& state)
{
    _restoring = true;
    const auto restored = qScopeGuard([this] { _restoring = false; });

    const int last = std::max(0, int(total) - 1);
    const int in_f = std::clamp(state.in_f, 0, last);
    _cut.set_range(in_f, std::max(std::min(state.out_f, last), std::min(in_f + 1, last)));

    // The transport's own reverse change: playback restarts in the new direction; it records nothing while
    // restoring.
    if (state.reverse != st.reverse)
        _set_reverse(state.reverse);
    _set_speed(state.speed);
    seek(_cut.in_f());
}

}  // namespace app
