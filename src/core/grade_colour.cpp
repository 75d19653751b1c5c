// The colour stage: one table lookup per channel, then the cross-channel saturation mix.
#include "grade.h"
#include "grade_tables.h"

#include <QRgb>
#include <algorithm>
#include <cstdint>

namespace grade {

namespace {

bool uses_tables(const Grade& g)
{
    return g.exposure != 0 || g.contrast != 0 || g.highlight != 0 || g.shadow != 0 || g.temp != 0 || g.tint != 0;
}

void apply_tables(QImage& image, const Tables& tables)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            row[x] = (p & 0xff000000u) | (QRgb(tables.red[qRed(p)]) << 16) | (QRgb(tables.green[qGreen(p)]) << 8) |
                     QRgb(tables.blue[qBlue(p)]);
        }
    }
}

std::uint32_t mixed(float luma, float channel, float keep)
{
    return static_cast<std::uint32_t>(std::clamp(luma + (channel - luma) * keep, 0.0f, 255.0f));
}

// Single precision throughout, the luma summed red, green, blue, so every thread gets the same bytes.
void apply_saturation(QImage& image, int saturation)
{
    const float keep = static_cast<float>(1.0 + saturation / 100.0);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            const float r = static_cast<float>(qRed(p));
            const float g = static_cast<float>(qGreen(p));
            const float b = static_cast<float>(qBlue(p));
            const float luma = r * 0.2126f + g * 0.7152f + b * 0.0722f;
            row[x] = (p & 0xff000000u) | (mixed(luma, r, keep) << 16) | (mixed(luma, g, keep) << 8) |
                     mixed(luma, b, keep);
        }
    }
}

}  // namespace

QImage paint_colour(const QImage& image, const Grade& grade)
{
    if (grade.flat_colour() || image.isNull())
        return image;
    // A private copy: converted when the format differs, detached by the first write otherwise.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    if (uses_tables(grade))
        apply_tables(out, *tables(grade));
    if (grade.saturation != 0)
        apply_saturation(out, grade.saturation);
    return out;
}

}  // namespace grade
