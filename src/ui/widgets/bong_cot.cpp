/*
 * Paints a fixed pixmap at its natural size, letting the widget's own edges cut off what does not
 * fit.
 */
#include "bong_cot.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace widgets {

BongCot::BongCot(const QPixmap& picture, bool pinned_right, QWidget* parent)
    : QWidget(parent), _picture(picture), _pinned_right(pinned_right)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int BongCot::picture_x() const
{
    if (!_pinned_right)
        return 0;
    // An 800-pixel picture at ratio 2 is 400 logical pixels wide: at widget width 150 it starts at
    // -250.
    const double logical = std::max(1.0, _picture.width() / _picture.devicePixelRatio());
    return int(std::lround(width() - logical));
}

void BongCot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(picture_x(), 0, _picture);
}

}  // namespace widgets
