// The number box of the adjust column: type a value, or drag sideways over it like a slider. It always holds a
// whole number within its bounds.
#pragma once

#include "o_nhap.h"

#include <optional>

namespace widgets {

class ScrubEdit : public ONhap {
    Q_OBJECT

public:
    // `step` is the change in value units per pixel of drag.
    ScrubEdit(double lower, double upper, double step = 0.5, QWidget* parent = nullptr);

    // The typed number ("," reads as "."); the value at the last press when the text is not a number.
    double value() const;
    // Shows the clamped value without emitting anything.
    void set_value(double value);

signals:
    void edited(double value);
    void scrubbing(bool active);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Within the bounds, then rounded to a whole number, halves to even.
    double clamp(double value) const;
    void _finish();

    double _lower;
    double _upper;
    double _step;
    std::optional<double> _press_x;
    double _press_value = 0.0;
    bool _dragged = false;
};

}  // namespace widgets
