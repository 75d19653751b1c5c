/*
 * Grabs widgets through their window, so that what lies beneath translucent parts is included, and
 * offers colour arithmetic to compare the pixels with.
 */
#include "pixels.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

namespace pixels {

QImage shot(QWidget& widget)
{
    QWidget* window = widget.window();
    const QRect place(widget.mapTo(window, QPoint()), widget.size());
    return window->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb at(QWidget& widget, QPoint point)
{
    QWidget* window = widget.window();
    // The grabbed image is in device pixels: at a ratio of 2 the window point (10, 4) is read at
    // (20, 8).
    return window->grab().toImage().pixel(widget.mapTo(window, point) * window->devicePixelRatio());
}

bool close_to(QRgb pixel, QRgb expected, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

QRgb over(QColor under, QColor color, double alpha)
{
    // Plain linear mixing per channel: 200 over 100 at 0.25 gives 125.
    return qRgb(qRound(under.red() + (color.red() - under.red()) * alpha),
                qRound(under.green() + (color.green() - under.green()) * alpha),
                qRound(under.blue() + (color.blue() - under.blue()) * alpha));
}

QRgb over(QColor under, QColor color)
{
    return over(under, color, color.alphaF());
}

}  // namespace pixels
