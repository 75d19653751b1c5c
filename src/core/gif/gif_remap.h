// Maps packed 24-bit RGB frames onto the GIF's palette with serpentine Floyd–Steinberg error diffusion.
// The frame is cut into bands of fixed height that diffuse their error on their own, so the bands run in
// parallel and the result is the same for any number of threads. A pixel keeps the index already shown
// when that colour is within a small distance of the best one, so still parts of the picture stay still.
// Before that, grain is smoothed over time: a pixel that moved less than the grain's size from what the
// frame before was given moves only halfway towards its new colour, so grain that the palette could not
// show anyway neither flickers nor costs bytes, while a real change comes through at once.
// Frames run as a wavefront: a band of one frame starts as soon as the same band of the frame before is
// done, so consecutive frames overlap and the caller never waits for a frame to be remapped.
#pragma once

#include "core/gif/gif_palette.h"
#include "core/gif/gif_workers.h"

#include <QImage>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

namespace gif {

// One frame's indices, row after row without padding, complete once every band's future is ready.
struct Remapped {
    std::shared_ptr<std::vector<std::uint8_t>> indices;
    std::vector<std::shared_future<void>> bands;

    // Blocks until every band is done; rethrows a band's failure.
    void wait() const;
};

class Remapper {
public:
    static constexpr int BAND = 32;  // rows

    // `strength` scales the diffused error (0 none, 1 full); `keep` is how many levels farther than the
    // best colour the shown colour may be and still be kept; `grain` is the largest change, in levels of a
    // channel, that counts as grain (0: none is smoothed).
    Remapper(const Palette& palette, double strength, double keep, double grain = 0);

    // Starts remapping `picture` (packed 24-bit RGB) on the workers. `shown` is the frame before, still
    // being remapped or done, or has no indices for the first frame; frames come in the order they are
    // shown, all of one size. The remapper outlives the bands.
    Remapped start(std::shared_ptr<const QImage> picture, const Remapped& shown, Workers& workers);
    // The same, waiting for the result; `shown` is empty for the first frame.
    std::vector<std::uint8_t> remap(const QImage& picture, const std::vector<std::uint8_t>& shown, Workers& workers);

    // The palette entry nearest to a colour (squared distance in RGB; the lower index on a tie).
    int nearest(int r, int g, int b) const;

private:
    static constexpr int CELL_BITS = 7;  // per channel in the colour → index table
    static constexpr std::uint8_t EMPTY = 0xff;  // a cell not filled yet (a palette has 255 colours at most)

    int lookup(int r, int g, int b) const
    {
        constexpr int shift = 8 - CELL_BITS;
        const std::size_t cell = (std::size_t(r >> shift) << (2 * CELL_BITS)) | (std::size_t(g >> shift) << CELL_BITS) |
                                 std::size_t(b >> shift);
        const std::uint8_t index = _cells[cell].load(std::memory_order_relaxed);
        return index != EMPTY ? index : fill(cell);
    }
    // Finds a cell's colour, the first time it is asked for.
    int fill(std::size_t cell) const;
    // Dithers one row of a band, in the given direction.
    template <bool FORWARDS>
    void row(const std::int32_t* colours, const std::uint8_t* before, std::int32_t* errors, std::uint8_t* indices,
             int w) const;
    // The colours row `y` is dithered from, in 1/256 of a level: the picture's own, or smoothed over time.
    void targets(const QImage& picture, int y, bool first_frame, std::int32_t* out);
    void band(const QImage& picture, const std::uint8_t* shown, std::uint8_t* out, int first, int last);

    Palette _palette;
    // The palette as three padded planes for the nearest-colour search.
    std::vector<std::int32_t> _r, _g, _b;
    std::int32_t _strength;  // in 1/256
    // The largest squared distance the colour on screen may have and still stay, by the best one's.
    std::vector<std::int32_t> _kept_within;
    int _grain;  // in 1/16 of a level
    // Each pixel's smoothed colour in 1/16 of a level, carried from frame to frame. A band of a frame is
    // remapped after the same band of the frame before and no other band touches its rows, so no lock.
    std::vector<std::int16_t> _smoothed;
    // Filled as colours turn up; any thread may fill a cell, and every thread would fill it alike.
    std::unique_ptr<std::atomic<std::uint8_t>[]> _cells;
};

}  // namespace gif
