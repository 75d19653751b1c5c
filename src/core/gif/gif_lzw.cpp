#include "core/gif/gif_lzw.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace gif {

namespace {

constexpr int LAST_CODE = 4095;  // giflib clears once the next code would be this one, never using it
// An entry is the string's key, (prefix code << 8) | pixel, above its 12-bit code. Prefixes stay below
// LAST_CODE, so no entry is all ones. 32768 slots for at most 4093 strings: a string found on the first probe
// is what makes the loop fast (a probe more is a branch mispredicted), and measured on real frames this size
// (128 kB, in the second-level cache) beat 8192 slots in the first-level cache by 15 %.
constexpr int SLOT_BITS = 15;
constexpr std::uint32_t SLOT_MASK = (1u << SLOT_BITS) - 1;
constexpr std::uint32_t EMPTY = 0xFFFFFFFF;

// Each pixel's string is looked up from the code found for the pixel before, so the slot's arithmetic is on
// the path that decides the speed: a multiply by 5 (one instruction) and a mix of the pixel looked up ahead
// of time keep probes as few as a multiplicative hash's, in less time.
constexpr std::array<std::uint32_t, 256> PIXEL_MIX = [] {
    std::array<std::uint32_t, 256> mix{};
    for (std::uint32_t pixel = 0; pixel < mix.size(); ++pixel)
        mix[pixel] = (pixel * 0x9E3779B1u) >> (32 - SLOT_BITS);
    return mix;
}();

std::uint32_t slot_of(std::uint32_t code, std::uint32_t pixel)
{
    return (code * 5 ^ PIXEL_MIX[pixel]) & SLOT_MASK;
}

}  // namespace

Neighbours::Neighbours(const Palette& palette, double budget)
    : _near(std::size_t(256) * MOST), _count(256, 0)
{
    const int n = palette.size();
    const double limit = std::max(0.0, budget) * std::max(0.0, budget);
    std::vector<int> order(static_cast<std::size_t>(n));
    std::vector<int> distance(static_cast<std::size_t>(n));
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            int sum = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = int(palette.colours[a][c]) - int(palette.colours[b][c]);
                sum += d * d;
            }
            distance[b] = sum;
        }
        std::iota(order.begin(), order.end(), 0);
        // Itself first (distance 0, and before any twin), then nearest first, the lower index on a tie.
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            return std::pair(x != a, distance[x]) < std::pair(y != a, distance[y]);
        });
        int count = 0;
        for (int b : order) {
            if (count == MOST || (b != a && distance[b] > limit))
                break;
            _near[std::size_t(a) * MOST + count++] = static_cast<std::uint8_t>(b);
        }
        _count[a] = static_cast<std::uint8_t>(count);
    }
}

inline void Lzw::Codes::send(int code)
{
    bits |= std::uint64_t(code) << bit_count;
    bit_count += width;
    if (bit_count >= 32) {
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        out += 4;
        bits >>= 32;
        bit_count -= 32;
    }
    // As giflib does: the codes widen after one is sent, once the next new code would not fit.
    if (next >= 1 << width)
        ++width;
}

Lzw::Lzw(int bits)
    : _min_bits(std::max(bits, 2)),  // the format's least
      _clear(1 << _min_bits),
      _table(std::size_t(1) << SLOT_BITS)
{
    reserve(1);
    clear_table(_codes);
    _codes.send(_clear);  // a decoder starts from an empty table too
}

void Lzw::reserve(qsizetype codes)
{
    const qsizetype used = _codes.out ? _codes.out - reinterpret_cast<std::uint8_t*>(_bytes.data()) : 0;
    // 4 bytes for the bits still held, 2 a code.
    const qsizetype need = used + 4 + codes * 2;
    if (_bytes.size() < need)
        _bytes.resize(std::max(need, _bytes.size() * 2));
    _codes.out = reinterpret_cast<std::uint8_t*>(_bytes.data()) + used;
}

void Lzw::clear_table(Codes& codes)
{
    std::fill(_table.begin(), _table.end(), EMPTY);
    codes.next = _clear + 2;
    codes.width = _min_bits + 1;
}

void Lzw::add(std::span<const std::uint8_t> pixels)
{
    compress<false>(pixels, {}, -1, nullptr);
}

void Lzw::add(std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> under, int transparent,
              const Neighbours& near)
{
    compress<true>(pixels, under, transparent, &near);
}

template <bool LOSSY>
void Lzw::compress(std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> under, int transparent,
                   const Neighbours* near)
{
    if (pixels.empty())
        return;
    reserve(qsizetype(pixels.size()) * 2);  // a pixel sends at most a code and a clear
    std::size_t i = 0;
    if (_current < 0)
        _current = pixels[i++];

    Codes codes = _codes;
    std::uint32_t* const table = _table.data();
    std::uint32_t current = static_cast<std::uint32_t>(_current);
    for (; i < pixels.size(); ++i) {
        const std::uint32_t pixel = pixels[i];
        const std::uint32_t key = current << 8 | pixel;
        std::uint32_t slot = slot_of(current, pixel);
        std::uint32_t entry;
        while ((entry = table[slot]) != EMPTY && entry >> 12 != key)  // another string's slot
            slot = (slot + 1) & SLOT_MASK;
        if (entry != EMPTY) {
            current = entry & 0xFFF;
            continue;
        }
        if constexpr (LOSSY) {
            // The string cannot grow by this pixel: perhaps by an index that shows nearly its colour.
            const bool see_through = int(pixel) == transparent && !under.empty();
            const int shown = see_through ? under[i] : int(pixel);
            bool grown = false;
            for (const std::uint8_t stand_in : near->of(shown)) {
                if (stand_in == pixel)
                    continue;
                const std::uint32_t other = current << 8 | stand_in;
                std::uint32_t at = slot_of(current, stand_in);
                while ((entry = table[at]) != EMPTY && entry >> 12 != other)
                    at = (at + 1) & SLOT_MASK;
                if (entry != EMPTY) {
                    current = entry & 0xFFF;
                    grown = true;
                    break;
                }
            }
            if (grown)
                continue;
        }
        codes.send(static_cast<int>(current));
        current = pixel;
        if (codes.next < LAST_CODE) {
            table[slot] = key << 12 | static_cast<std::uint32_t>(codes.next++);
            continue;
        }
        codes.send(_clear);
        clear_table(codes);
    }
    _codes = codes;
    _current = static_cast<int>(current);
}

void Lzw::finish(QByteArray& out)
{
    reserve(2);
    _codes.send(_current);
    _codes.send(_clear + 1);  // the end code
    std::uint8_t* end = _codes.out;
    for (; _codes.bit_count > 0; _codes.bit_count -= 8, _codes.bits >>= 8)
        *end++ = static_cast<std::uint8_t>(_codes.bits);
    const qsizetype used = end - reinterpret_cast<std::uint8_t*>(_bytes.data());

    out.reserve(out.size() + used + used / 255 + 3);
    out.append(char(_min_bits));
    for (qsizetype at = 0; at < used; at += 255) {
        const qsizetype length = std::min<qsizetype>(255, used - at);
        out.append(char(length));
        out.append(_bytes.constData() + at, length);
    }
    out.append('\0');
}

}  // namespace gif
