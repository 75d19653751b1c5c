/*
 * Lets the base slider paint itself, then draws the accent bar and the centre mark over it. The
 * bar runs from the widget's middle to handle_centre, so it meets 0 only when minimum and maximum
 * are equally far from 0.
 */
#include "bi_slider.h"

#include "presentation/theme.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace widgets {

BiSlider::BiSlider(Qt::Orientation orientation, QWidget* parent) : QuietSlider(orientation, parent) {}

double BiSlider::handle_centre() const
{
    // An empty range would divide by zero below.
    if (maximum() == minimum())
        return width() / 2.0;
    const double share = double(value() - minimum()) / double(maximum() - minimum());
    // The centre stays half a handle from either end: 114 pixels wide, range -50 to 50, value 25
    // gives 7 + 0.75 * 100 = 82.
    return NAM / 2.0 + share * std::max(width() - NAM, 1);
}

void BiSlider::paintEvent(QPaintEvent* event)
{
    QuietSlider::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = width() / 2.0;
    const double cy = height() / 2.0;
    if (isEnabled() && value() != 0) {
        const double handle = handle_centre();
        const double left = std::min(middle, handle);
        // At least one pixel wide, so a tiny departure from 0 still shows.
        const double bar = std::max(std::abs(handle - middle), 1.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(theme::ACCENT));
        painter.drawRoundedRect(QRectF(left, cy - TRACK / 2.0, bar, TRACK), TRACK / 2.0, TRACK / 2.0);
    }
    // On a pixel's centre, so that the 1-pixel mark stays sharp.
    const double mark_x = std::floor(middle) + 0.5;
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(mark_x, cy - 5), QPointF(mark_x, cy + 5));
}

}  // namespace widgets
