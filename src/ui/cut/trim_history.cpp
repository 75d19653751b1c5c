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
    return {timeline->in_f, timeline->out_f, st.speed, st.reverse};
}

void MainWindow::mark_in()
{
    if (!info)
        return;
    timeline->set_in(int(current_frame), true);
    _push_history();
    // The same words in every language.
    toast(QStringLiteral("IN  ") + _tc(timeline->in_f));
}

void MainWindow::mark_out()
{
    if (!info)
        return;
    timeline->set_out(int(current_frame), true);
    _push_history();
    toast(QStringLiteral("OUT  ") + _tc(timeline->out_f));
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
    _invalidate_preview();
    _drop_reverse();
    _sync_readout();
}

void MainWindow::_push_history()
{
    if (_restoring || !info)
        return;
    const EditState state = _edit_state();
    if (!_history.isEmpty() && _hist_i >= 0 && _hist_i < _history.size() && _history[_hist_i] == state)
        return;
    _history.resize(_hist_i + 1);
    _history.append(state);
    _hist_i = int(_history.size()) - 1;
}

void MainWindow::_reset_history()
{
    _history.clear();
    if (info)
        _history.append(_edit_state());
    _hist_i = int(_history.size()) - 1;
}

void MainWindow::undo()
{
    if (_hist_i <= 0) {
        toast(i18n::t(QStringLiteral("msg.no_undo")));
        return;
    }
    _hist_i -= 1;
    _apply_state(_history[_hist_i]);
    toast(i18n::t(QStringLiteral("msg.undone")));
}

void MainWindow::redo()
{
    if (_hist_i >= int(_history.size()) - 1) {
        toast(i18n::t(QStringLiteral("msg.no_redo")));
        return;
    }
    _hist_i += 1;
    _apply_state(_history[_hist_i]);
    toast(i18n::t(QStringLiteral("msg.redone")));
}

void MainWindow::_apply_state(const EditState& state)
{
    _restoring = true;
    const auto restored = qScopeGuard([this] { _restoring = false; });

    const int last = std::max(0, int(total) - 1);
    timeline->in_f = std::clamp(state.in_f, 0, last);
    timeline->out_f = std::max(std::min(state.out_f, last), std::min(timeline->in_f + 1, last));
    timeline->update();

    // Turning the switch runs the reverse change itself (playback restarts in the new direction); it records
    // nothing while restoring.
    btn_reverse->setChecked(state.reverse);
    st.reverse = state.reverse;
    _set_speed(state.speed);

    _invalidate_preview();
    _drop_reverse();
    _sync_readout();
    seek(timeline->in_f);
}

}  // namespace app
