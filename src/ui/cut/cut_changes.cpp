// How a change of the cut reaches the window: the model says what changed, and each region that shows that part
// follows here, in one place, so that no handler has to tell the others.
#include "ui/main_window.h"

#include "ui/widgets/timeline.h"

#include <QSignalBlocker>
#include <QToolButton>

namespace app {

void MainWindow::_on_cut_changed(CutModel::Changes what)
{
    if (what & CutModel::Preset)
        _show_preset();
    if (what & CutModel::Range)
        timeline->show_range(_cut.in_f(), _cut.out_f());
    // Which preset the values follow makes no other GIF; everything else does.
    if (!(what & ~CutModel::Changes(CutModel::Preset)))
        return;
    _invalidate_preview();
    if (what & CutModel::Range)
        _drop_reverse();
    if (what & CutModel::Settings) {
        timeline->set_speed(st.speed, st.reverse);  // the badge
        const QSignalBlocker quiet(btn_reverse);
        btn_reverse->setChecked(st.reverse);  // the switch shows the direction, however it was set
    }
    if (what & CutModel::Size) {
        _ve_lai_khung_xem();
        _sync_controls();
        _sync_grade();  // the adjust column's size line
    }
    _sync_readout();
}

}  // namespace app
