// One preset as a clickable tile: its title and its spec line, selected (`on`) or dimmed and unclickable (`off`).
// The boxed layout is the one of the output controls; the row layout adds the index as a key at the right.
#pragma once

#include "core/export/encoder.h"

#include <QFrame>

class QLabel;

namespace widgets {

class PresetCard : public QFrame {
    Q_OBJECT

public:
    static constexpr int ROW_H = 52;  // height in the row layout
    static constexpr int BOX_H = 68;  // height in the boxed layout

    explicit PresetCard(const encoder::Preset& preset, int index = 0, QWidget* parent = nullptr, bool boxed = false);

    void set_on(bool on);
    void set_off(bool off);

    const encoder::Preset preset;
    const bool khoi;
    QLabel* const lbl_title;
    QLabel* const lbl_spec;
    QLabel* const lbl_key;

signals:
    void picked(const QString& key);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _boxed_layout();
    void _row_layout();
    // The style sheet reads `on` and `off` on the card and on its labels: both must look again.
    void _restyle();
};

}  // namespace widgets
