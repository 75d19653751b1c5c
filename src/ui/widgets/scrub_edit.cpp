/*
 * Makes one line edit serve as both a typed number box and a horizontal drag control. A left press
 * records the position and starting value. Moves past a small threshold become a drag that
 * rewrites the text and emits edited, while a shorter one stays an ordinary click for typing.
 * Typed text is normalised when editing finishes and reported through the same signal.
 */
#include "scrub_edit.h"

#include "core/base/numbers.h"
#include "metrics.h"

#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

// Moves shorter than this either way are a click, not a drag, and select no text.
constexpr double DRAG_START = 3.0;

}  // namespace

ScrubEdit::ScrubEdit(double lower, double upper, double step, QWidget* parent)
    : ONhap(parent, NUM_H), _lower(lower), _upper(upper), _step(step)
{
    setObjectName(QStringLiteral("NumBox"));
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::SizeHorCursor);
    connect(this, &QLineEdit::editingFinished, this, &ScrubEdit::_finish);
}

double ScrubEdit::value() const
{
    bool ok = false;
    const double typed = text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(typed) ? typed : _press_value;
}

double ScrubEdit::clamp(double value) const
{
    return double(numbers::round_half_even(std::clamp(value, _lower, _upper)));
}

void ScrubEdit::set_value(double value)
{
    const QString shown = numbers::general(clamp(value));
    if (shown == text())
        return;
    const QSignalBlocker quiet(this);
    setText(shown);
}

void ScrubEdit::_finish()
{
    const double finished = clamp(value());
    set_value(finished);
    emit edited(finished);
}

void ScrubEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        _press_x = event->position().x();
        _press_value = clamp(value());
        _dragged = false;
    }
    ONhap::mousePressEvent(event);
}

void ScrubEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!_press_x) {
        ONhap::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const double dx = event->position().x() - *_press_x;
    if (!_dragged) {
        if (std::abs(dx) < DRAG_START)
            return;
        _dragged = true;
        emit scrubbing(true);
    }
    // Measured from the press, not from the previous move, so rounding does not accumulate: from
    // 10 at step 0.5, 5 pixels give 12.5, shown as 12.
    const double dragged = clamp(_press_value + dx * _step);
    set_value(dragged);
    emit edited(dragged);
}

void ScrubEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_press_x) {
        ONhap::mouseReleaseEvent(event);
        return;
    }
    const bool was_drag = _dragged;
    _press_x.reset();
    _dragged = false;
    if (!was_drag) {
        ONhap::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    emit scrubbing(false);
    // The press went to the line edit too and may have focused it; a finished drag should not
    // leave the box in typing mode.
    clearFocus();
}

}  // namespace widgets
