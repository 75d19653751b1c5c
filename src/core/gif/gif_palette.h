// The one palette of a GIF: a histogram of pixels gathered from a budget of the stretch's frames, quantised by
// libimagequant. Frames are added at half size, which evens out noise the palette should not spend colours on,
// unless they are smooth. A stretch that a few colours hold almost exactly (text, flat graphics) is flat: its
// palette is the smaller one asked for such pictures, whose colours it then shows exactly.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct liq_attr;
struct liq_histogram;

namespace gif {

using Colour = std::array<std::uint8_t, 3>;

struct Palette {
    std::vector<Colour> colours;  // at most 255: the GIF keeps one index free for transparency
    bool flat = false;            // made for a flat stretch, with its own number of colours

    int size() const { return static_cast<int>(colours.size()); }
};

class Skim;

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
    // The probe's histogram takes every so many pictures of those counted, from the first.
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

    // What the histogram counts of one picture: its pixels at half size, or all of them when it is smooth.
    struct Counted {
        std::vector<std::array<std::uint8_t, 4>> rgba;
        int width = 0;
        int height = 0;
    };
    // A picture worked out for the histogram on any thread: halved, and itself when it is smooth.
    struct Prepared {
        Counted halved;
        QImage smooth;
    };
    static Prepared prepare(const QImage& picture);

private:
    friend class Skim;
    // What of a prepared picture is counted, given the smooth pictures seen before it (none for a smooth
    // picture left out).
    static std::optional<Counted> counted(Prepared prepared, std::int64_t& smooth);
    void count(const Counted& pixels);
    // Adds the pixels to `histogram`.
    void add_to(liq_histogram* histogram, const Counted& pixels);
    void release();

    int _colours;
    int _flat_colours;
    liq_attr* _attr;
    liq_histogram* _histogram;
    liq_histogram* _probe;  // fewer pixels, quantised to tell whether the stretch is flat
    std::int64_t _probed = 0;  // pictures counted so far, for the probe's turn
    bool _empty = true;
    std::int64_t _smooth = 0;  // smooth pictures given so far
};

// The pixels of a stretch's sampled pictures as a histogram counts them, kept, so that the palette for any number of
// colours is made again without the pictures (about half the work of a histogram: the quantising and the counting
// stay). A palette from it is the one a Histogram given the same pictures in the same order builds.
class Skim {
public:
    // The stretch's sampled pictures in order, each prepared on any thread.
    void add(Histogram::Prepared picture);
    // Throws vellumo::Error as Histogram::build does.
    Palette palette(int colours, int flat_colours) const;

private:
    std::vector<Histogram::Counted> _pictures;
    std::int64_t _smooth = 0;
};

}  // namespace gif
