// Fitting a GIF under a size the user names: the limit read from its text, a prediction of an export's size
// from a sampled pass, and the one function that picks the settings with the best picture under the limit.
#pragma once

#include "core/export/encoder.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace size_target {

// Chat and mail limits count as file managers do: 1 M = 1,000,000 bytes.
inline constexpr std::int64_t KILO = 1000;

// Bytes from "8000000", "500K", "8M", "2.5 MB", "1G" (a case-insensitive suffix, an optional B); none for 0,
// a negative or non-finite number, an unknown suffix or anything that is not a number.
std::optional<std::int64_t> parse(const QString& text);

// The bytes of each frame of a GIF file (control block, descriptor and image data), in order; empty when the
// file is not a GIF that can be read to its end.
std::vector<std::int64_t> frame_bytes(const QString& path);

// Makes the GIF of `duration` seconds from `start` at `settings` into `destination` and returns the file's
// size (a window shorter than the stretch may be written with the whole stretch's palette); throws
// vellumo::Error when the export fails.
using Encode = std::function<std::int64_t(const QString& destination, double start, double duration,
                                          const encoder::Settings& settings)>;

// A part of a stretch a sampled pass exports: from `from`, `length` seconds; `whole` when that is all of it.
struct Window {
    double from = 0;
    double length = 0;
    bool whole = false;
};
// The parts a sampled pass exports: WINDOWS spread evenly over the stretch (one in its middle for FFmpeg's
// chain), SAMPLE_SHARE of it together, each of a few frames at least; the whole stretch when that is as much.
std::vector<Window> sample_windows(double start, double duration, const encoder::Settings& settings);

// The size of an export of `duration` seconds from `start` at `settings`, predicted from a sampled pass:
// `encode` writes each window in turn into `sample`, which is gone again when this returns or throws.
std::int64_t sampled_bytes(const Encode& encode, const QString& sample, double start, double duration,
                           const encoder::Settings& settings);

// Predicts the size of an export of a whole stretch from a sampled pass: windows spread over the stretch
// are exported at the same settings, the first one's first frame (the only one a GIF draws whole) counted
// once and the other frames scaled up to the stretch's length (the few after a window's first, which rise
// as the picture drifts from what was drawn whole, once; the rest at the level of each window's last).
class Predictor {
public:
    // Sampled exports are written into `scratch`, a folder the caller keeps and removes.
    Predictor(Encode encode, QString scratch, double start, double duration);

    std::int64_t bytes(const encoder::Settings& settings);
    // The GIF of a sampled pass at `settings` that made the whole stretch (a short or small one), kept in
    // the scratch folder: the whole export at those settings.
    std::optional<QString> whole_at(const encoder::Settings& settings) const;

    // The share of the stretch a sampled pass exports, in how many windows: spread out, they meet more of
    // what changes along it (a key frame of the source, grain that grows) than one in the middle does.
    static constexpr double SAMPLE_SHARE = 0.25;
    static constexpr int WINDOWS = 3;

private:
    Encode _encode;
    QString _scratch;
    double _start;
    double _duration;
    int _made = 0;
    std::map<std::tuple<double, int, int>, QString> _whole;  // rate, height, quality → a whole sample's GIF
};

// Output frames of `seconds` of source at `settings`: seconds ÷ speed × fps, halves to even, at least 1.
std::int64_t frames_of(double seconds, const encoder::Settings& settings);

// How a GIF's size follows quality with everything else kept, measured over the benchmark's clips: the size
// at `quality` as a share of the size at 100.
double size_share(int quality);

struct Plan {
    encoder::Settings settings;
    std::int64_t predicted = 0;  // bytes
    bool fits = true;            // false: even the smallest settings stay above the limit
};

// The settings with the best picture under `limit`, lowering quality first, then the frame rate, then the
// size, from `wanted` (whose quality may also rise when the file has room). `known` is a measured size at
// `wanted`, when there is one; `predict` gives the size at any settings. When nothing fits, the plan holds
// the smallest settings tried, their size, and `fits` false.
Plan choose(const encoder::Settings& wanted, std::int64_t limit,
            const std::function<std::int64_t(const encoder::Settings&)>& predict);

// The lowest quality the size target goes to, and the lowest frame rate and height.
inline constexpr int LEAST_QUALITY = 10;
inline constexpr int LEAST_HEIGHT = 240;

// The settings everything else gives way to, from `wanted`: the least quality, frame rate and height the
// size target tries. When these cannot fit under a limit, nothing can.
encoder::Settings smallest(const encoder::Settings& wanted);

// Chooses, exports into `destination` and, when the file came out above the limit or below nine tenths of
// it, chooses again from what it measured and exports once more. Nothing is left at `destination` when
// the limit cannot be met: throws vellumo::Error naming the smallest size reachable (`err.over_limit`).
// Returns the settings written.
encoder::Settings fit(const encoder::Settings& wanted, std::int64_t limit, const QString& destination, double start,
                      double duration, const Encode& encode);

// The error for a limit that even the smallest settings cannot meet.
[[noreturn]] void too_big(std::int64_t limit, std::int64_t smallest);

}  // namespace size_target
