// The adjust column's handlers: every change of the grade goes through _grade_changed, which lines the controls
// up at once and leaves the picture to one coalesced redraw, so a dragged slider costs at most one regrade per
// 16 ms and the last position is always the one drawn.
#include "ui/main_window.h"

#include "presentation/i18n.h"
#include "ui/adjust/grade_fields.h"
#include "ui/widgets/scrub_edit.h"
#include "ui/widgets/slider_row.h"
#include "ui/widgets/video_view.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace app {

void MainWindow::_grade_set(const QString& field, double value)
{
    set_grade_field(grade, field, value);
    _grade_changed();
}

void MainWindow::_grade_reset_one(const QStringList& fields)
{
    for (const QString& field : fields)
        set_grade_field(grade, field, grade::Grade::default_of(field));
    _grade_changed();
}

void MainWindow::_grade_changed()
{
    _sync_grade();
    // Changes that arrive while the timer runs are drawn by the redraw it is already due to make.
    if (!_grade_hen->isActive())
        _grade_hen->start();
}

void MainWindow::_grade_ve()
{
    video->set_grade(grade);
    _cut.touch(CutModel::Grade);
}

void MainWindow::_grade_keo(bool held)
{
    video->set_nhanh(held);
}

void MainWindow::_sync_grade()
{
    for (auto it = _grade_rows.cbegin(); it != _grade_rows.cend(); ++it)
        it.value()->set_value_silently(int(grade_field(grade, it.key())));
    for (auto it = _grade_scrubs.cbegin(); it != _grade_scrubs.cend(); ++it)
        if (!it.value()->hasFocus())
            it.value()->set_value(grade_field(grade, it.key()));
    btn_grade_reset->setVisible(!grade.flat());
    if (act_grade_reset)  // the menu bar is built after the column
        act_grade_reset->setEnabled(!grade.flat());
    if (info) {
        const QSize out = grade.out_size(st.width, st.height);
        lbl_grade_size->setText(
            i18n::t(QStringLiteral("grade.out_size"), {{QStringLiteral("w"), out.width()}, {QStringLiteral("h"), out.height()}}));
    } else {
        lbl_grade_size->clear();
    }
}

void MainWindow::reset_grade()
{
    grade.reset();
    chk_crop->setChecked(false);
    _grade_changed();
    toast(i18n::t(QStringLiteral("grade.was_reset")));
}

void MainWindow::_toggle_grade(bool on)
{
    // The crop box lives on the preview only while its check box can be seen.
    if (!on && chk_crop->isChecked())
        chk_crop->setChecked(false);
    _toggle_tier(grade_panel, on);
    if (btn_grade_tgl->isChecked() != on)
        btn_grade_tgl->setChecked(on);
}

void MainWindow::_toggle_crop_drag(bool on)
{
    video->set_crop_mode(on);
    if (on) {
        video->setFocus();
        toast(i18n::t(QStringLiteral("grade.drag_tip")));
    }
}

void MainWindow::_crop_dragged()
{
    _sync_grade();
    _cut.touch(CutModel::Grade);
}

void MainWindow::_crop_closed(bool keep)
{
    if (!keep)
        grade.crop_l = grade.crop_r = grade.crop_t = grade.crop_b = 0.0;
    chk_crop->setChecked(false);
    _grade_changed();
}

}  // namespace app
