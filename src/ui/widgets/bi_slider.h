// A slider for ranges with 0 in the middle: an accent bar shows how far and to which side the value departs
// from 0, and a faint mark shows where 0 is.
#pragma once

#include "quiet_slider.h"

namespace widgets {

class BiSlider : public QuietSlider {
    Q_OBJECT

public:
    static constexpr int TRACK = 4;  // height of the accent bar
    static constexpr int NAM = 14;   // width of the handle

    explicit BiSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // Where the handle's centre lies for the current value.
    double handle_centre() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace widgets
