/*
 * Turns a frame rate and a length into start times in whole hundredths, from which the delays and
 * the frame count follow.
 */
#include "core/gif/gif_timing.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace gif_timing {

double playable(double fps)
{
    return std::min(fps, MAX_FPS);
}

Timing Timing::of(double fps, double seconds)
{
    Timing timing{av_d2q(playable(fps), 1000)};
    timing.end_at(seconds);
    return timing;
}

void Timing::end_at(double seconds)
{
    length_cs = std::max<std::int64_t>(SHORTEST_CS, std::llround(seconds * 100));
}

std::int64_t Timing::start_cs(std::int64_t n) const
{
    // Rounded from n itself, so errors never add up: at 30 a second, frames 1, 2 and 3 start at 3,
    // 7 and 10.
    return av_rescale_rnd(n, 100LL * rate.den, rate.num, AV_ROUND_NEAR_INF);
}

bool Timing::keeps(std::int64_t n) const
{
    return n == 0 || start_cs(n) + SHORTEST_CS <= length_cs;
}

int Timing::delay_cs(std::int64_t n, bool last) const
{
    const std::int64_t end = last ? length_cs : start_cs(n + 1);
    return static_cast<int>(std::max<std::int64_t>(SHORTEST_CS, end - start_cs(n)));
}

std::int64_t Timing::frames() const
{
    // Frame 0 is kept whatever the length.
    std::int64_t n = 1;
    while (keeps(n))
        ++n;
    return n;
}

}  // namespace gif_timing
