/*
 * Paints the parts of a field that do not depend on its content. ve_o takes its two colours from
 * mau_o, and both painting functions save and restore the caller's painter, so its pen, brush and
 * hints survive the call.
 */
#include "field_box.h"

#include "presentation/theme.h"

#include <QPainter>
#include <QPolygonF>
#include <QWidget>

namespace widgets {

FieldColours mau_o(const QWidget* widget, bool focused)
{
    if (!widget->isEnabled())
        return {QColor(0, 0, 0, 41), QColor(255, 255, 255, 18)};
    if (focused)
        return {QColor(0, 0, 0, 89), QColor(theme::ACCENT)};
    if (widget->underMouse())
        return {QColor(0, 0, 0, 71), QColor(255, 255, 255, 61)};
    return {QColor(0, 0, 0, 71), QColor(255, 255, 255, 36)};
}

void ve_o(QPainter& painter, const QWidget* widget, bool focused, double radius)
{
    const FieldColours colours = mau_o(widget, focused);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colours.outline, 1.0));
    painter.setBrush(colours.fill);
    // Half a pixel in on each side keeps the 1-pixel pen inside: at width 100 the path runs from
    // 0.5 to 99.5 and the stroke covers 0 to 100.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

void ve_mui_ten(QPainter& painter, const QWidget* widget, double x)
{
    const double cy = widget->height() / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(widget->isEnabled() ? theme::TEXT_DIM : theme::TEXT_FAINT), 1.4, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // At height 28, cy is 14, so the points lie at y 12.4, 16.4 and 12.4.
    const QPolygonF chevron{{x, cy - 1.6}, {x + 4, cy + 2.4}, {x + 8, cy - 1.6}};
    painter.drawPolyline(chevron);
    painter.restore();
}

}  // namespace widgets
