/*
 * Draws a row of stops with a knob and turns a press or drag into the nearest one. The mouse goes
 * through `_pick`, which emits `changed`; `set_value` moves the knob silently. Painting and
 * picking share `stop_x`, so they agree on where a stop is.
 */
#include "grid_slider.h"

#include "presentation/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace board {

GridSlider::GridSlider(QWidget* parent) : QWidget(parent)
{
    setFixedSize(84, 20);
    setCursor(Qt::PointingHandCursor);
}

void GridSlider::set_value(int columns)
{
    const int stop = std::clamp(columns - FIRST, 0, STOPS - 1);
    if (stop == _stop)
        return;
    _stop = stop;
    update();
}

double GridSlider::stop_x(int stop) const
{
    // The 7 pixels at each end leave room for the knob's 5.5 radius; at width 84 the stops lie at
    // 7, 42 and 77.
    return 7 + (width() - 14) * stop / 2.0;
}

void GridSlider::_pick(double x)
{
    int nearest = 0;
    // Strictly nearer, so a tie keeps the lower stop: x = 24.5 gives stop 0.
    for (int stop = 1; stop < STOPS; ++stop)
        if (std::abs(x - stop_x(stop)) < std::abs(x - stop_x(nearest)))
            nearest = stop;
    if (nearest == _stop)
        return;
    // Stored before the signal, so that a listener calling `set_value` with the new count returns
    // early.
    _stop = nearest;
    update();
    emit changed(value());
}

void GridSlider::mousePressEvent(QMouseEvent* event)
{
    _pick(event->position().x());
}

void GridSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        _pick(event->position().x());
}

void GridSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double y = height() / 2.0;
    const double first = stop_x(0);
    const double here = stop_x(_stop);

    painter.setBrush(QColor(theme::TRACK));
    painter.drawRoundedRect(QRectF(first, y - 1.5, stop_x(STOPS - 1) - first, 3), 1.5, 1.5);
    painter.setBrush(QColor(theme::ACCENT));
    // At the first stop the filled part would have no width, so it is kept at 1 pixel.
    painter.drawRoundedRect(QRectF(first, y - 1.5, std::max(1.0, here - first), 3), 1.5, 1.5);
    for (int stop = 0; stop < STOPS; ++stop) {
        painter.setBrush(QColor(stop <= _stop ? theme::ACCENT : theme::TRACK));
        painter.drawEllipse(QPointF(stop_x(stop), y), 2.6, 2.6);
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(here, y), 5.5, 5.5);
}

}  // namespace board
