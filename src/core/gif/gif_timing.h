// When each frame of a GIF shows. A GIF counts its delays in hundredths of a second, and players show a
// delay below two hundredths as ten, so a GIF runs at most MAX_FPS frames a second. Frame n starts at its
// own hundredth, n ÷ rate rounded, so the delays add up to the GIF's length; the last frame shows until
// that length, and a last slot too short to show is left out.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

namespace gif_timing {

inline constexpr double MAX_FPS = 50.0;
inline constexpr int SHORTEST_CS = 2;

// The rate a GIF plays at for a wanted rate: at most MAX_FPS.
double playable(double fps);

struct Timing {
    AVRational rate{25, 1};       // output frames a second
    std::int64_t length_cs = 0;   // the whole GIF, hundredths of a second

    // `fps` as a fraction of denominator at most 1000, for `seconds` of GIF.
    static Timing of(double fps, double seconds);

    // The hundredth of a second at which frame `n` begins.
    std::int64_t start_cs(std::int64_t n) const;
    // Whether the GIF keeps frame `n`: the first always, another when it would show at least SHORTEST_CS.
    bool keeps(std::int64_t n) const;
    // How long frame `n` shows; the `last` one shows until the end.
    int delay_cs(std::int64_t n, bool last) const;
    // The frames the GIF has.
    std::int64_t frames() const;
    // Ends the GIF after `seconds` instead: a stream that ended before the stretch did.
    void end_at(double seconds);
};

}  // namespace gif_timing
