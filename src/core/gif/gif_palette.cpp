#include "core/gif/gif_palette.h"

#include "core/base/error.h"

#include <algorithm>
#include <libimagequant.h>
#include <omp.h>

namespace gif {

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// The picture at half size (whole pixels averaged in blocks of two by two), as RGBA for libimagequant.
// `spread` is the mean distance of a channel from its block's average, in levels: grain and fine texture
// raise it, a smooth picture keeps it low.
std::vector<Rgba> halved(const QImage& picture, double& spread)
{
    const int w = std::max(1, picture.width() / 2);
    const int h = std::max(1, picture.height() / 2);
    const int step_x = picture.width() >= 2 ? 2 : 1;
    const int step_y = picture.height() >= 2 ? 2 : 1;
    std::vector<Rgba> out(static_cast<std::size_t>(w) * h);
    std::int64_t distance = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* top = picture.constScanLine(y * step_y);
        const std::uint8_t* bottom = picture.constScanLine(y * step_y + step_y - 1);
        Rgba* row = out.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const int a = x * step_x * 3;
            const int b = a + (step_x - 1) * 3;
            for (int c = 0; c < 3; ++c) {
                const int sum = top[a + c] + top[b + c] + bottom[a + c] + bottom[b + c];
                // Four times each distance: the block's sum against four times each pixel.
                distance += std::abs(4 * top[a + c] - sum) + std::abs(4 * top[b + c] - sum) +
                            std::abs(4 * bottom[a + c] - sum) + std::abs(4 * bottom[b + c] - sum);
                row[x][c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
            row[x][3] = 255;
        }
    }
    spread = static_cast<double>(distance) / (16.0 * 3.0 * static_cast<double>(out.size()));
    return out;
}

// Every pixel of the picture, as RGBA for libimagequant.
std::vector<Rgba> whole(const QImage& picture)
{
    std::vector<Rgba> out(static_cast<std::size_t>(picture.width()) * picture.height());
    Rgba* pixel = out.data();
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* row = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x, ++pixel)
            *pixel = Rgba{row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255};
    }
    return out;
}

}  // namespace

Histogram::Histogram(int colours, int flat_colours)
    : _colours(std::clamp(colours, 2, 255)),
      _flat_colours(std::clamp(flat_colours, 2, 255)),
      _attr(liq_attr_create()),
      _histogram(nullptr),
      _probe(nullptr)
{
    if (!_attr)
        throw vellumo::Error(QStringLiteral("libimagequant: out of memory"));
    // The palette is built while the next pass starts, and the remapping waits for it: speed 6 builds it in
    // half the time of speed 4 (fewer k-means rounds) at the same SSIM, within ±0.0007 on every benchmark clip.
    liq_set_speed(_attr, 6);
    _histogram = liq_histogram_create(_attr);
    _probe = liq_histogram_create(_attr);
    if (!_histogram || !_probe) {
        release();
        throw vellumo::Error(QStringLiteral("libimagequant: out of memory"));
    }
}

Histogram::~Histogram()
{
    release();
}

void Histogram::release()
{
    if (_probe)
        liq_histogram_destroy(_probe);
    if (_histogram)
        liq_histogram_destroy(_histogram);
    liq_attr_destroy(_attr);
}

Histogram::Prepared Histogram::prepare(const QImage& picture)
{
    double spread = 0;
    Prepared prepared{{halved(picture, spread), std::max(1, picture.width() / 2), std::max(1, picture.height() / 2)}, {}};
    if (spread < SMOOTH_SPREAD)
        prepared.smooth = picture;
    return prepared;
}

std::optional<Histogram::Counted> Histogram::counted(Prepared prepared, std::int64_t& smooth)
{
    if (prepared.smooth.isNull())
        return std::move(prepared.halved);
    // Averaging would lose a smooth picture's thin lines and edges, and the colours only they have: every
    // fourth such picture is counted whole instead, which is as many pixels.
    if (smooth++ % 4 != 0)
        return std::nullopt;
    return Counted{whole(prepared.smooth), prepared.smooth.width(), prepared.smooth.height()};
}

void Histogram::add(const QImage& picture)
{
    if (const std::optional<Counted> pixels = counted(prepare(picture), _smooth))
        count(*pixels);
}

void Histogram::count(const Counted& pixels)
{
    add_to(_histogram, pixels);
    // A quantisation uses its histogram up, so the probe for flatness has one of its own: every so many
    // pictures, every other pixel of every other row, which keeps the colours and a fraction of the memory.
    if (_probed++ % PROBE_EVERY == 0) {
        Counted sparse{{}, (pixels.width + 1) / 2, (pixels.height + 1) / 2};
        sparse.rgba.resize(static_cast<std::size_t>(sparse.width) * sparse.height);
        for (int y = 0; y < sparse.height; ++y)
            for (int x = 0; x < sparse.width; ++x)
                sparse.rgba[static_cast<std::size_t>(y) * sparse.width + x] =
                    pixels.rgba[static_cast<std::size_t>(2 * y) * pixels.width + 2 * x];
        add_to(_probe, sparse);
    }
    _empty = false;
}

void Histogram::add_to(liq_histogram* histogram, const Counted& pixels)
{
    const int w = pixels.width;
    const int h = pixels.height;
    liq_image* image = liq_image_create_rgba(_attr, pixels.rgba.data(), w, h, 0);
    if (!image)
        throw vellumo::Error(QStringLiteral("libimagequant: cannot take a %1×%2 picture").arg(w).arg(h));
    // Every pixel weighs alike. libimagequant would otherwise weigh noisy areas down by a map it works out
    // first, at four fifths of the cost of adding a picture, on the one thread that adds them; the halved
    // pictures are averaged already, and a smooth one has little noise to weigh down.
    std::vector<unsigned char> alike(pixels.rgba.size(), 255);
    const liq_error weighed = liq_image_set_importance_map(image, alike.data(), alike.size(), LIQ_COPY_PIXELS);
    const liq_error added = weighed == LIQ_OK ? liq_histogram_add_image(histogram, _attr, image) : weighed;
    liq_image_destroy(image);
    if (added != LIQ_OK)
        throw vellumo::Error(QStringLiteral("libimagequant: cannot add a picture (%1)").arg(int(added)));
}

Palette Histogram::build()
{
    if (_empty)
        throw vellumo::empty_stretch();
    // The cap holds for the parallel regions this thread starts, not for the rest of the process.
    omp_set_num_threads(QUANTISER_THREADS);
    const auto quantised = [this](liq_histogram* histogram, int colours) {
        liq_set_max_colors(_attr, colours);
        liq_result* result = nullptr;
        const liq_error made = liq_histogram_quantize(histogram, _attr, &result);
        if (made != LIQ_OK || !result)
            throw vellumo::Error(QStringLiteral("libimagequant: cannot build a palette (%1)").arg(int(made)));
        return std::unique_ptr<liq_result, void (*)(liq_result*)>(result, liq_result_destroy);
    };
    const double error = liq_get_quantization_error(quantised(_probe, FLAT_PROBE).get());  // negative when unknown
    Palette palette;
    palette.flat = error >= 0 && error < FLAT_ERROR;
    const auto result = quantised(_histogram, palette.flat ? _flat_colours : _colours);
    const liq_palette* found = liq_get_palette(result.get());
    for (unsigned i = 0; i < found->count; ++i)
        palette.colours.push_back({found->entries[i].r, found->entries[i].g, found->entries[i].b});
    return palette;
}

std::int64_t Histogram::stride(std::int64_t frames, QSize size)
{
    const std::int64_t halved = std::int64_t(std::max(1, size.width() / 2)) * std::max(1, size.height() / 2);
    return std::max<std::int64_t>(1, (frames * halved + PIXEL_BUDGET - 1) / PIXEL_BUDGET);
}

void Skim::add(Histogram::Prepared picture)
{
    if (std::optional<Histogram::Counted> pixels = Histogram::counted(std::move(picture), _smooth))
        _pictures.push_back(std::move(*pixels));
}

Palette Skim::palette(int colours, int flat_colours) const
{
    Histogram histogram(colours, flat_colours);
    for (const Histogram::Counted& pixels : _pictures)
        histogram.count(pixels);
    return histogram.build();
}

}  // namespace gif
