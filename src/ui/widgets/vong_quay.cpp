#include "vong_quay.h"

#include "presentation/theme.h"

#include <QPainter>

namespace widgets {

VongQuay::VongQuay(QWidget* parent) : QWidget(parent)
{
    setFixedSize(CO, CO);
    _timer.setInterval(NHIP);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + BUOC) % 360;
        update();
    });
}

// Turning only while visible: a hidden pill costs nothing.
void VongQuay::showEvent(QShowEvent* event)
{
    _timer.start();
    QWidget::showEvent(event);
}

void VongQuay::hideEvent(QHideEvent* event)
{
    _timer.stop();
    QWidget::hideEvent(event);
}

void VongQuay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPen pen(QColor(255, 255, 255, 46), 2.4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawEllipse(ring);
    pen.setColor(QColor(theme::TEXT));
    painter.setPen(pen);
    // Qt counts angles counter-clockwise in sixteenths of a degree; a negative span runs clockwise.
    painter.drawArc(ring, (90 - _angle) * 16, -100 * 16);
}

}  // namespace widgets
