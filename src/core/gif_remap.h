// Maps packed 24-bit RGB frames onto the GIF's palette with serpentine Floyd–Steinberg error diffusion.
// The frame is cut into bands of fixed height that diffuse their error on their own, so the bands run in
// parallel and the result is the same for any number of threads. A pixel keeps the index already shown
// when that colour is within a small distance of the best one, so still parts of the picture stay still.
// Frames run as a wavefront: a band of one frame starts as soon as the same band of the frame before is
// done, so consecutive frames overlap and the caller never waits for a frame to be remapped.
#pragma once

#include "gif_palette.h"
#include "gif_workers.h"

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
    // best colour the shown colour may be and still be kept.
    Remapper(const Palette& palette, double strength, double keep);

    // Starts remapping `picture` (packed 24-bit RGB) on the workers. `shown` is the frame before, still
    // being remapped or done, or has no indices for the first frame. The remapper outlives the bands.
    Remapped start(std::shared_ptr<const QImage> picture, const Remapped& shown, Workers& workers) const;
    // The same, waiting for the result; `shown` is empty for the first frame.
    std::vector<std::uint8_t> remap(const QImage& picture, const std::vector<std::uint8_t>& shown,
                                    Workers& workers) const;

    // The palette entry nearest to a colour (squared distance in RGB; the lower index on a tie).
    int nearest(int r, int g, int b) const;

private:
    static constexpr int CELL_BITS = 7;  // per channel in the colour → index table

    int lookup(int r, int g, int b) const;
    void band(const QImage& picture, const std::uint8_t* shown, std::uint8_t* out, int first, int last) const;

    Palette _palette;
    // The palette as three padded planes for the nearest-colour search.
    std::vector<std::int32_t> _r, _g, _b;
    std::int32_t _strength;  // in 1/256
    double _keep;
    // Filled as colours turn up; any thread may fill a cell, and every thread would fill it alike.
    std::unique_ptr<std::atomic<std::uint8_t>[]> _cells;
};

}  // namespace gif
