// Reading colours off rendered widgets and images, for tests of painted looks.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRgb>

class QImage;
class QWidget;

namespace pixels {

// The pixel at `point` of `widget` as it shows on its window, translucent parts over what lies below.
QRgb at(QWidget& widget, QPoint point);

// The part of its window that `widget` covers, as it shows there, at the window's pixel ratio.
QImage shot(QWidget& widget);

// Each channel within `tolerance`.
bool close_to(QRgb pixel, QRgb expected, int tolerance = 2);

// The colour of `color` at opacity `alpha` over `under`.
QRgb over(QColor under, QColor color, double alpha);
// The same with the colour's own alpha.
QRgb over(QColor under, QColor color);

}  // namespace pixels
