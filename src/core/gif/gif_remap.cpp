#include "core/gif/gif_remap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gif {

namespace {

constexpr int SEARCH_WIDTH = 256;  // palette planes padded to this many entries
constexpr int SMOOTHED = 16;       // steps of a level in the smoothed colours

int squared(int r, int g, int b)
{
    return r * r + g * g + b * b;
}

}  // namespace

Remapper::Remapper(const Palette& palette, double strength, double keep, double grain)
    : _palette(palette),
      _r(SEARCH_WIDTH, 1 << 14),
      _g(SEARCH_WIDTH, 1 << 14),
      _b(SEARCH_WIDTH, 1 << 14),
      _strength(static_cast<std::int32_t>(std::lround(std::clamp(strength, 0.0, 1.0) * 256))),
      _grain(static_cast<int>(std::lround(std::clamp(grain, 0.0, 255.0) * SMOOTHED))),
      _cells(new std::atomic<std::uint8_t>[std::size_t(1) << (3 * CELL_BITS)])
{
    for (int i = 0; i < palette.size(); ++i) {
        _r[i] = palette.colours[i][0];
        _g[i] = palette.colours[i][1];
        _b[i] = palette.colours[i][2];
    }
    // The kept colour's distance at most `keep` beyond the best one's: old ≤ (√best + keep)².
    _kept_within.resize(std::size_t(squared(255, 255, 255)) + 1);
    for (std::size_t best = 0; best < _kept_within.size(); ++best) {
        const double limit = std::sqrt(static_cast<double>(best)) + std::max(0.0, keep);
        _kept_within[best] = static_cast<std::int32_t>(std::floor(limit * limit));
    }
    const std::size_t cells = std::size_t(1) << (3 * CELL_BITS);
    for (std::size_t i = 0; i < cells; ++i)
        _cells[i].store(EMPTY, std::memory_order_relaxed);
}

int Remapper::nearest(int r, int g, int b) const
{
    // Distances first (a loop the compiler vectorises), then the smallest.
    std::int32_t distance[SEARCH_WIDTH];
    for (int i = 0; i < SEARCH_WIDTH; ++i) {
        const std::int32_t dr = _r[i] - r;
        const std::int32_t dg = _g[i] - g;
        const std::int32_t db = _b[i] - b;
        distance[i] = dr * dr + dg * dg + db * db;
    }
    int best = 0;
    for (int i = 1; i < _palette.size(); ++i)
        if (distance[i] < distance[best])
            best = i;
    return best;
}

int Remapper::fill(std::size_t cell) const
{
    // The cell's centre decides, so the answer does not depend on which colour of the cell came first.
    constexpr int shift = 8 - CELL_BITS;
    constexpr int half = (1 << shift) / 2;
    constexpr std::size_t mask = (1 << CELL_BITS) - 1;
    const auto centre = [](std::size_t level) { return static_cast<int>(level << shift) + half; };
    const auto index = static_cast<std::uint8_t>(
        nearest(centre(cell >> (2 * CELL_BITS)), centre((cell >> CELL_BITS) & mask), centre(cell & mask)));
    _cells[cell].store(index, std::memory_order_relaxed);
    return index;
}

void Remapped::wait() const
{
    for (const std::shared_future<void>& band : bands)
        band.get();
}

void Remapper::targets(const QImage& picture, int y, bool first_frame, std::int32_t* out)
{
    const int w = picture.width();
    const std::uint8_t* row = picture.constScanLine(y);
    if (_grain == 0) {
        for (int i = 0; i < w * 3; ++i)
            out[i] = row[i] * 256;
        return;
    }
    std::int16_t* smoothed = _smoothed.data() + std::size_t(y) * w * 3;
    // A local copy: `out` could alias the member, which would have it read again for every pixel.
    const int grain = first_frame ? -1 : _grain;
    for (int x = 0; x < w; ++x) {
        const std::uint8_t* colour = row + x * 3;
        std::int16_t* kept = smoothed + x * 3;
        int change[3];
        int largest = 0;
        for (int c = 0; c < 3; ++c) {
            change[c] = colour[c] * SMOOTHED - kept[c];
            largest = std::max(largest, std::abs(change[c]));
        }
        for (int c = 0; c < 3; ++c) {
            // Halfway (rounded down: the bias stays below 1/16 of a level) or, for a real change, all the way.
            kept[c] = static_cast<std::int16_t>(largest > grain ? colour[c] * SMOOTHED : kept[c] + (change[c] >> 1));
            out[x * 3 + c] = kept[c] * (256 / SMOOTHED);
        }
    }
}

template <bool FORWARDS>
void Remapper::row(const std::int32_t* colours, const std::uint8_t* before, std::int32_t* errors,
                   std::uint8_t* indices, int w) const
{
    // Locals the compiler keeps in registers: it cannot tell that the rows do not alias the members.
    const std::int32_t* r = _r.data();
    const std::int32_t* g = _g.data();
    const std::int32_t* b = _b.data();
    const std::int32_t* kept_within = _kept_within.data();
    const std::int32_t strength = _strength;
    constexpr int step = FORWARDS ? 1 : -1;
    // `errors` holds, at each pixel, what the row above pushed down to it; this row overwrites it, behind
    // the pixel it is at, with what it pushes to the row below. The right (or left) neighbour's share and
    // the pieces of the row below still being summed stay in registers.
    std::int32_t ahead[3]{0, 0, 0};   // this row's next pixel
    std::int32_t behind[3]{0, 0, 0};  // the row below, at this pixel (from the pixel before)
    std::int32_t waiting[3]{0, 0, 0}; // the row below, at the pixel before (complete but for this pixel)
    for (int i = 0; i < w; ++i) {
        const int x = FORWARDS ? i : w - 1 - i;
        std::int32_t* error = errors + std::size_t(x) * 3;
        int target[3];
        for (int c = 0; c < 3; ++c)
            target[c] = std::clamp((colours[x * 3 + c] + error[c] + ahead[c] + 128) >> 8, 0, 255);
        int index = lookup(target[0], target[1], target[2]);
        if (before && before[x] != index) {
            const int kept = before[x];
            const int best = squared(r[index] - target[0], g[index] - target[1], b[index] - target[2]);
            const int old = squared(r[kept] - target[0], g[kept] - target[1], b[kept] - target[2]);
            if (old <= kept_within[best])
                index = kept;
        }
        indices[x] = static_cast<std::uint8_t>(index);

        const std::int32_t shown[3]{r[index], g[index], b[index]};
        // Sixteenths rounded down (an arithmetic shift): the bias is below 1/256 of a level.
        for (int c = 0; c < 3; ++c) {
            const std::int32_t e = (target[c] - shown[c]) * strength;
            ahead[c] = (e * 7) >> 4;
            if (i > 0)
                error[c - 3 * step] = waiting[c] + ((e * 3) >> 4);
            waiting[c] = behind[c] + ((e * 5) >> 4);
            behind[c] = e >> 4;
        }
    }
    if (w > 0) {
        std::int32_t* last = errors + std::size_t(FORWARDS ? w - 1 : 0) * 3;
        for (int c = 0; c < 3; ++c)
            last[c] = waiting[c];
    }
}

void Remapper::band(const QImage& picture, const std::uint8_t* shown, std::uint8_t* out, int first, int last)
{
    const int w = picture.width();
    // Errors in 1/256 of a level pushed down from the row above, one row's worth, updated in place.
    std::vector<std::int32_t> errors(std::size_t(w) * 3, 0);
    std::vector<std::int32_t> colours(std::size_t(w) * 3);
    const bool temporal = shown != nullptr;
    for (int y = first; y < last; ++y) {
        targets(picture, y, !temporal, colours.data());
        std::uint8_t* indices = out + std::size_t(y) * w;
        const std::uint8_t* before = temporal ? shown + std::size_t(y) * w : nullptr;
        if ((y - first) % 2 == 0)
            row<true>(colours.data(), before, errors.data(), indices, w);
        else
            row<false>(colours.data(), before, errors.data(), indices, w);
    }
}

Remapped Remapper::start(std::shared_ptr<const QImage> picture, const Remapped& shown, Workers& workers)
{
    if (_grain > 0)
        _smoothed.resize(std::size_t(picture->width()) * picture->height() * 3);
    Remapped out;
    out.indices = std::make_shared<std::vector<std::uint8_t>>(std::size_t(picture->width()) * picture->height());
    const int bands = (picture->height() + BAND - 1) / BAND;
    for (int n = 0; n < bands; ++n) {
        // The band of the frame before was queued earlier, so it is running or done by the time a thread
        // takes this one: waiting for it never holds up the queue.
        std::shared_future<void> before = n < static_cast<int>(shown.bands.size()) ? shown.bands[n] : std::shared_future<void>();
        out.bands.push_back(workers
                                .submit([this, picture, before, shown = shown.indices, indices = out.indices, n] {
                                    if (before.valid())
                                        before.get();
                                    band(*picture, shown ? shown->data() : nullptr, indices->data(), n * BAND,
                                         std::min(picture->height(), (n + 1) * BAND));
                                })
                                .share());
    }
    return out;
}

std::vector<std::uint8_t> Remapper::remap(const QImage& picture, const std::vector<std::uint8_t>& shown,
                                          Workers& workers)
{
    Remapped before;
    if (!shown.empty())
        before.indices = std::make_shared<std::vector<std::uint8_t>>(shown);
    const Remapped out = start(std::make_shared<const QImage>(picture), before, workers);
    out.wait();
    return std::move(*out.indices);
}

}  // namespace gif
