#include "thanh_chay.h"

#include "presentation/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace widgets {

ThanhChay::ThanhChay(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
}

double ThanhChay::fraction() const
{
    const double span = std::max(1, maximum() - minimum());
    return std::clamp((value() - minimum()) / span, 0.0, 1.0);
}

void ThanhChay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const double radius = track.height() / 2.0;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    painter.fillPath(shape, QColor(255, 255, 255, 31));
    const double share = fraction();
    if (share <= 0)
        return;
    // The fill is clipped by the track's outline, so it takes the rounded end at every value.
    painter.setClipPath(shape);
    painter.fillRect(QRectF(track.left(), track.top(), track.width() * share, track.height()), QColor(theme::ACCENT));
}

}  // namespace widgets
