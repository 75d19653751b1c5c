// Painting of the video view. Nothing is graded here: the cooked image is only scaled into its rectangle.
#include "video_view.h"

#include "presentation/i18n.h"
#include "presentation/theme.h"

#include <QPainter>

namespace widgets {

namespace {

// Draws the view in layers: background, then the placeholder or the picture with its crop box,
// then the rings on top. _image decides which of the two middle layers is painted, and the crop
// box appears only over a picture. The helpers share one painter and none restores it, so each
// sets the pen, brush or font it needs. Nothing here changes the view's state.
QColor accent(int alpha = 255)
{
    QColor colour(theme::ACCENT);
    colour.setAlpha(alpha);
    return colour;
}

}  // namespace

void VideoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(theme::BG));
    if (_image.isNull()) {
        _paint_placeholder(painter);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(_fit_rect(), _image);
        if (_crop_mode)
            _paint_crop(painter);
    }
    _paint_rings(painter);
}

void VideoView::_paint_placeholder(QPainter& painter) const
{
    QFont big = font();
    big.setPointSizeF(14);
    painter.setFont(big);
    painter.setPen(QColor(_drag_active ? theme::ACCENT : theme::TEXT_FAINT));
    painter.drawText(rect().translated(0, -16), Qt::AlignCenter,
                     _drag_active ? i18n::t(QStringLiteral("video.drop_now")) : _text_drop);
    if (_drag_active)
        return;
    QFont small = font();
    small.setPointSizeF(11);
    painter.setFont(small);
    painter.setPen(QColor(theme::TEXT_FAINT));
    painter.drawText(rect().translated(0, 30).adjusted(40, 0, -40, 0), Qt::AlignCenter | Qt::TextWordWrap,
                     _text_kinds);
}

void VideoView::_paint_crop(QPainter& painter) const
{
    const QRectF fit = _fit_rect();
    const QRectF box = _box_rect();

    // Shade what the crop cuts away: full-width bands above and below, side pieces at the box's height.
    const QColor shade(0, 0, 0, 130);
    // The four pieces meet without overlapping, since a translucent shade laid twice would be
    // darker. For a picture at y 75 to 525 and a box at 165 to 390, the bands are 90 and 135 high
    // and the sides 225.
    painter.fillRect(QRectF(fit.left(), fit.top(), fit.width(), box.top() - fit.top()), shade);
    painter.fillRect(QRectF(fit.left(), box.bottom(), fit.width(), fit.bottom() - box.bottom()), shade);
    painter.fillRect(QRectF(fit.left(), box.top(), box.left() - fit.left(), box.height()), shade);
    painter.fillRect(QRectF(box.right(), box.top(), fit.right() - box.right(), box.height()), shade);

    painter.setPen(QPen(QColor(255, 255, 255, 70), 1));
    for (const double third : {1.0 / 3.0, 2.0 / 3.0}) {
        const double x = box.left() + box.width() * third;
        const double y = box.top() + box.height() * third;
        painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
        painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);

    painter.setPen(QPen(QColor(0, 0, 0, 140), 1));
    painter.setBrush(QColor(0xff, 0xff, 0xff));
    const QPointF centre = box.center();
    const QPointF handles[] = {box.topLeft(),    {centre.x(), box.top()},    box.topRight(),
                               {box.right(), centre.y()}, box.bottomRight(), {centre.x(), box.bottom()},
                               box.bottomLeft(), {box.left(), centre.y()}};
    for (const QPointF& at : handles)
        painter.drawRect(QRectF(at.x() - GRIP, at.y() - GRIP, 2 * GRIP, 2 * GRIP));
}

void VideoView::_paint_rings(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // _paint_crop leaves a white brush in the painter; without this the rings would be filled and
    // cover the picture.
    painter.setBrush(Qt::NoBrush);
    if (_drag_active) {
        QPen dashed(accent(), 3, Qt::DashLine);
        painter.setPen(dashed);
        painter.drawRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 10, 10);
    }
    // Below this even the stronger ring has no opacity left: 240 × 0.004 is 0.96, which int() cuts
    // to 0.
    if (_flash > 0.004) {
        painter.setPen(QPen(accent(int(80 * _flash)), 10));
        painter.drawRoundedRect(QRectF(rect()).adjusted(6, 6, -6, -6), 8, 8);
        painter.setPen(QPen(accent(int(240 * _flash)), 3));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 5, 5);
    }
}

}  // namespace widgets
