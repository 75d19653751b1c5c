#include "core/grade/grade.h"

#include "core/base/numbers.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>

namespace grade {

bool Grade::flat_colour() const
{
    return exposure == 0 && contrast == 0 && highlight == 0 && shadow == 0 && temp == 0 && tint == 0 &&
           saturation == 0;
}

bool Grade::flat_crop() const
{
    return crop_l == 0.0 && crop_r == 0.0 && crop_t == 0.0 && crop_b == 0.0;
}

bool Grade::flat_geom() const
{
    return zoom == 100 && off_x == 0 && off_y == 0 && rotate == 0 && flat_crop();
}

bool Grade::flat() const
{
    return flat_colour() && flat_geom();
}

void Grade::reset()
{
    *this = Grade{};
}

double Grade::default_of(const QString& name)
{
    // Every field starts at 0 except the zoom; a name that is no field answers 0 as well.
    return name == QLatin1String("zoom") ? 100.0 : 0.0;
}

Grade::Key Grade::key() const
{
    return {exposure, contrast, highlight, shadow, temp, tint, saturation, zoom,
            off_x,    off_y,    rotate,    crop_l, crop_r, crop_t, crop_b};
}

QRectF Grade::crop_box() const
{
    const auto fraction = [](double percent) { return std::clamp(percent, 0.0, 95.0) / 100.0; };
    const double l = fraction(crop_l);
    const double r = fraction(crop_r);
    const double t = fraction(crop_t);
    const double b = fraction(crop_b);
    // Cuts from both sides never leave less than a thin strip.
    return {l, t, std::max(0.05, 1.0 - l - r), std::max(0.05, 1.0 - t - b)};
}

void Grade::set_crop_box(double x, double y, double w, double h)
{
    x = std::clamp(x, 0.0, 1.0);
    y = std::clamp(y, 0.0, 1.0);
    w = std::min(std::max(0.02, w), 1.0 - x);
    h = std::min(std::max(0.02, h), 1.0 - y);
    const auto percent = [](double fraction) { return double(numbers::round_half_even(fraction * 100.0)); };
    crop_l = percent(x);
    crop_t = percent(y);
    crop_r = percent(1.0 - x - w);
    crop_b = percent(1.0 - y - h);
}

QImage render(const QImage& image, const Grade& grade, int out_w, int out_h)
{
    if (grade.flat())
        return image;
    // Colour after geometry: the output is usually smaller than the source, so colour costs less there.
    return paint_colour(paint_geom(image, grade, out_w, out_h), grade);
}

QImage paint_geom(const QImage& image, const Grade& grade, int out_w, int out_h)
{
    if (image.isNull())
        return image;
    const double sw = image.width();
    const double sh = image.height();
    const QRectF box = grade.crop_box();
    const double cx0 = box.x() * sw;
    const double cy0 = box.y() * sh;
    const double cw = std::max(1.0, box.width() * sw);
    const double ch = std::max(1.0, box.height() * sh);

    if (out_w <= 0 || out_h <= 0) {
        out_w = image.width();
        out_h = image.height();
    }
    if (grade.flat_geom() && out_w == image.width() && out_h == image.height())
        return image;
    const double fit = out_w / sw;

    QImage out(out_w, out_h, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The crop window is fixed to the frame: clipped in output coordinates, before any transform.
    painter.setClipRect(QRectF(cx0 * fit, cy0 * fit, cw * fit, ch * (out_h / sh)));

    const double scale = fit * grade.zoom / 100.0;
    QTransform transform = QTransform::fromTranslate(-sw / 2.0, -sh / 2.0) * QTransform::fromScale(scale, scale);
    if (grade.rotate != 0)
        transform *= QTransform().rotate(grade.rotate);
    transform *= QTransform::fromTranslate(out_w / 2.0 + grade.off_x / 100.0 * sw * fit,
                                           out_h / 2.0 + grade.off_y / 100.0 * sh * fit);
    painter.setTransform(transform);
    // The painter's fast bilinear paths read 32-bit pixels; packed 24-bit frames would take its slow one.
    const bool fast = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
    painter.drawImage(QPointF(0.0, 0.0), fast ? image : image.convertToFormat(QImage::Format_RGB32));
    painter.end();
    return out;
}

}  // namespace grade
