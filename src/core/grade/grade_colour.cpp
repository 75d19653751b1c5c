// The colour stage: one table lookup per channel, then the cross-channel saturation mix.
#include "core/grade/grade.h"
#include "core/grade/grade_tables.h"

#include <QRgb>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

// Wider vectors where the processor has them (chosen once at load); the same IEEE single-precision steps in
// the same order either way, so every machine gets the same bytes.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__)
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

namespace grade {

namespace {

bool uses_tables(const Grade& g)
{
    return g.exposure != 0 || g.contrast != 0 || g.highlight != 0 || g.shadow != 0 || g.temp != 0 || g.tint != 0;
}

// The tables with each entry already moved to its channel's place in a pixel.
struct PixelTables {
    std::array<QRgb, 256> red, green, blue;

    explicit PixelTables(const Tables& tables)
    {
        for (int v = 0; v < 256; ++v) {
            red[v] = QRgb(tables.red[v]) << 16;
            green[v] = QRgb(tables.green[v]) << 8;
            blue[v] = tables.blue[v];
        }
    }
};

void apply_tables(QRgb* row, int width, const PixelTables& tables)
{
    for (int x = 0; x < width; ++x) {
        const QRgb p = row[x];
        row[x] = (p & 0xff000000u) | tables.red[qRed(p)] | tables.green[qGreen(p)] | tables.blue[qBlue(p)];
    }
}

// Through int: the value is 0..255 already, and a float-to-unsigned conversion does not vectorise.
std::uint32_t mixed(float luma, float channel, float keep)
{
    return static_cast<std::uint32_t>(static_cast<int>(std::clamp(luma + (channel - luma) * keep, 0.0f, 255.0f)));
}

// Single precision throughout, the luma summed red, green, blue, so every thread gets the same bytes.
WIDE_VECTORS void apply_saturation(QRgb* row, int width, float keep)
{
    for (int x = 0; x < width; ++x) {
        const QRgb p = row[x];
        const float r = static_cast<float>(qRed(p));
        const float g = static_cast<float>(qGreen(p));
        const float b = static_cast<float>(qBlue(p));
        const float luma = r * 0.2126f + g * 0.7152f + b * 0.0722f;
        row[x] = (p & 0xff000000u) | (mixed(luma, r, keep) << 16) | (mixed(luma, g, keep) << 8) |
                 mixed(luma, b, keep);
    }
}

}  // namespace

QImage paint_colour(const QImage& image, const Grade& grade)
{
    if (grade.flat_colour() || image.isNull())
        return image;
    // A private copy: converted when the format differs, detached by the first write otherwise.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    const std::optional<PixelTables> looked_up =
        uses_tables(grade) ? std::optional<PixelTables>(*tables(grade)) : std::nullopt;
    const float keep = static_cast<float>(1.0 + grade.saturation / 100.0);
    const int width = out.width();
    // Row by row, both steps while the row is in cache.
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (looked_up)
            apply_tables(row, width, *looked_up);
        if (grade.saturation != 0)
            apply_saturation(row, width, keep);
    }
    return out;
}

}  // namespace grade
