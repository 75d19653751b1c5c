// The one palette of a GIF: a histogram of pixels gathered from a budget of the stretch's frames, quantised by
// libimagequant. Frames are added at half size, which evens out noise the palette should not spend colours on,
// unless they are smooth. A stretch that a few colours hold almost exactly (text, flat graphics) is flat: its
// palette is the smaller one asked for such pictures, whose colours it then shows exactly.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct liq_attr;
struct liq_histogram;
struct liq_color;

namespace gif {

using Colour = std::array<std::uint8_t, 3>;

struct Palette {
    std::vector<Colour> colours;  // at most 255: the GIF keeps one index free for transparency
    bool flat = false;            // made for a flat stretch, with its own number of colours

    int size() const { return static_cast<int>(colours.size()); }
};

class Histogram {
public:
    // Pixels the histogram is meant to hold; the engine picks frames to stay near it.
    static constexpr std::int64_t PIXEL_BUDGET = 3'000'000;
    // Threads libimagequant may use for itself; a fixed number keeps its result the same on every machine.
    static constexpr int QUANTISER_THREADS = 4;
    // Below this mean spread within blocks of two by two pixels, in levels, a picture counts as smooth and is
    // counted whole; above it (grain, fine texture) at half size, which evens out noise the palette should
    // not spend colours on.
    static constexpr double SMOOTH_SPREAD = 1.0;
    // A stretch is flat when a palette of FLAT_PROBE colours holds its pixels within FLAT_ERROR (libimagequant's
    // mean square error): the benchmark's screen recording measures below 1.5, its camera-like clips above 4.
    static constexpr int FLAT_PROBE = 32;
    static constexpr double FLAT_ERROR = 2.5;
    // The probe's histogram takes every so many pictures of those added, from the first.
    static constexpr int PROBE_EVERY = 4;

    // `colours` is the palette size wanted, `flat_colours` the one for a flat stretch, each 2..255.
    Histogram(int colours, int flat_colours);
    ~Histogram();
    Histogram(const Histogram&) = delete;
    Histogram& operator=(const Histogram&) = delete;

    // Adds the pixels of a packed 24-bit RGB picture.
    void add(const QImage& picture);
    // Quantises what was added, once. Throws vellumo::Error when nothing was added or libimagequant fails.
    Palette build();

    // Of `frames` frames of `size`, every how-many-th goes into the histogram.
    static std::int64_t stride(std::int64_t frames, QSize size);

private:
    // Adds a picture of w × h pixels to `histogram`.
    void add_to(liq_histogram* histogram, std::vector<liq_color>& pixels, int w, int h);
    void release();

    int _colours;
    int _flat_colours;
    liq_attr* _attr;
    liq_histogram* _histogram;
    liq_histogram* _probe;  // fewer pictures, quantised to tell whether the stretch is flat
    std::int64_t _probed = 0;  // pictures offered to the probe
    bool _empty = true;
    std::int64_t _smooth = 0;  // smooth pictures given so far
};

}  // namespace gif
