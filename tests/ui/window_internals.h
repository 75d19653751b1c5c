// The main window's own controls and states that its tests drive or read, which no flow outside the window uses.
#pragma once

#include "ui/main_window.h"

#include <QHash>
#include <QString>
#include <optional>

namespace app {

struct WindowInternals {
    MainWindow& w;

    // The transport bar.
    QFrame* transport() const { return w.transport; }
    QLabel* lbl_tc() const { return w.lbl_tc; }
    QLabel* lbl_total() const { return w.lbl_total; }
    QToolButton* btn_to_in() const { return w.btn_to_in; }
    QToolButton* btn_prev() const { return w.btn_prev; }
    QToolButton* btn_play() const { return w.btn_play; }
    QToolButton* btn_next() const { return w.btn_next; }
    QToolButton* btn_to_out() const { return w.btn_to_out; }
    QToolButton* btn_loop() const { return w.btn_loop; }
    QToolButton* btn_reverse() const { return w.btn_reverse; }
    QToolButton* btn_speed() const { return w.btn_speed; }
    QMenu* speed_menu() const { return w._speed_menu; }
    bool awaiting_frame() const { return w._awaiting_frame; }

    // The thumbnails.
    double thumb_step() const { return w._thumb_step; }

    // The output column's "fit under" row.
    widgets::HopChon* cmb_fit() const { return w.cmb_fit; }
    widgets::ONhap* ed_fit() const { return w.ed_fit; }

    // The adjust column.
    const QHash<QString, widgets::SliderRow*>& grade_rows() const { return w._grade_rows; }
    const QHash<QString, widgets::ScrubEdit*>& grade_scrubs() const { return w._grade_scrubs; }
    QPushButton* btn_grade_reset() const { return w.btn_grade_reset; }
    QLabel* lbl_grade_size() const { return w.lbl_grade_size; }

    // The clip strip.
    std::optional<QString>& clip_name() const { return w._clip_name; }

    // The preferences dialog, built and not shown; an update check running.
    QDialog* make_prefs(const QString& page) const { return w._make_prefs(page); }
    bool checking() const { return w._checking; }
};

inline WindowInternals inner(MainWindow& window)
{
    return {window};
}

}  // namespace app
