// The LZW compression of a GIF image's pixels. It sends the codes giflib 5.2 sends (the same minimum code
// size, code widths, clear code when the next code would be 4095, and 255-byte sub-blocks), so the files are
// what giflib made, byte for byte. Written here rather than taken from giflib because giflib looks every
// pixel up through a function call into a linearly probed hash: profiled over a 1920×1080 export it took
// 15 % of all processor time; this one, its lookup inlined into a sparser table, 10 %.
// It can also be lossy: where the string read so far cannot grow by the next pixel, it may grow by another
// index whose colour is within an error budget of the colour that pixel shows, so strings get longer and
// the codes fewer. A transparent pixel shows the colour under it, which an index may then paint again.
#pragma once

#include "core/gif/gif_palette.h"

#include <QByteArray>
#include <cstdint>
#include <span>
#include <vector>

namespace gif {

// For each index of a palette, the indices whose colours lie within an error budget of its colour (itself
// first, then the others nearest first, at most `MOST`): what the lossy compression may send in its place.
class Neighbours {
public:
    static constexpr int MOST = 8;

    // `budget` is a distance in levels of RGB; 0 allows an index only in place of itself.
    Neighbours(const Palette& palette, double budget);

    std::span<const std::uint8_t> of(int index) const
    {
        return {_near.data() + std::size_t(index) * MOST, std::size_t(_count[std::size_t(index)])};
    }

private:
    std::vector<std::uint8_t> _near;   // MOST entries an index
    std::vector<std::uint8_t> _count;  // how many of them are used
};

class Lzw {
public:
    // Pixels are indices into a colour table of 2^bits entries.
    explicit Lzw(int bits);

    // Compresses the next pixels, in the order they are shown, exactly.
    void add(std::span<const std::uint8_t> pixels);
    // The same, lossy: a pixel may be sent as one of the neighbours of the colour it shows. A pixel equal to
    // `transparent` shows the pixel of `under` at its place (the frame before, aligned with `pixels`); `under`
    // is empty when there is no frame before.
    void add(std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> under, int transparent,
             const Neighbours& near);
    // Appends the image data, after at least one pixel, to `out`: the minimum code size, the sub-blocks and
    // the empty block that ends them.
    void finish(QByteArray& out);

private:
    // Where the codes stand; copied into a local while pixels are compressed, so that it stays in
    // registers (the byte stores could otherwise alias it).
    struct Codes {
        std::uint8_t* out = nullptr;  // the next byte to write
        std::uint64_t bits = 0;   // bits not yet written, the first in the lowest
        int bit_count = 0;
        int next = 0;             // the code the next new string gets
        int width = 0;            // bits of the codes sent now

        inline void send(int code);
    };

    template <bool LOSSY>
    void compress(std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> under, int transparent,
                  const Neighbours* near);
    // Makes room for `codes` more codes, at most 12 bits each.
    void reserve(qsizetype codes);
    // Empties the string table and starts the codes again from the narrowest.
    void clear_table(Codes& codes);

    int _min_bits;             // the minimum code size
    int _clear;                // the clear code; the end code follows it
    int _current = -1;         // the code of the string read so far, -1 before the first pixel
    Codes _codes;
    QByteArray _bytes;         // the codes so far, before they are cut into sub-blocks; runs ahead of
                               // `_codes.out` so that it can be written without checks
    std::vector<std::uint32_t> _table;  // string (prefix code, pixel) → code; see gif_lzw.cpp
};

}  // namespace gif
