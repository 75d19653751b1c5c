// The numbers one GIF export is made from: the settings handed to the export worker, the three built-in
// presets and the small rules around them (sizes, palette and dither, a rough file size, a default name).
// Pure arithmetic on plain values, usable from any thread.
#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace encoder {

// Which encoder makes the GIF: Vellumo's own engine, or FFmpeg's palette filters and GIF encoder.
enum class Engine { vellumo, ffmpeg };

// The engine's settings key, "vellumo" or "ffmpeg".
QString engine_key(Engine engine);
// The engine with `key`, or none for an unknown key.
std::optional<Engine> engine_by_key(const QString& key);

struct Settings {
    double fps = 25.0;
    int width = 1920;   // even and at least 2 once computed for a source; 0 while no clip is open
    int height = 1080;
    int quality = 80;   // 10..100, drives the palette size and the dither
    double speed = 1.0;  // relative to the source: 0.5 is half speed
    bool reverse = false;
    Engine engine = Engine::vellumo;  // FFmpeg's palette filters stay as the compatible encoder
    std::int64_t max_bytes = 0;  // a size the GIF must fit under (size_target.h), 0 for none

    // Palette size, 24..256.
    int colors() const;
    // The dither option of FFmpeg's paletteuse: ordered Bayer compresses far better, Sierra is smoother.
    QString dither() const;
    // Vellumo's engine, whose quality scale follows the best picture per byte measured on the benchmark's
    // clips (bench/README.md): each step down gives up the least SSIM for the most bytes. The palette's
    // size, 16..255 (one index stays free for transparency); fewer colours are the cheapest saving.
    int palette_size() const;
    // Vellumo's engine: the palette's size for a flat stretch (text, flat graphics: a few colours hold it
    // almost exactly), 8..255, which is then shown exactly, with nothing kept or let stray; it follows from
    // `palette_size` alone.
    int flat_palette_size() const;
    // Vellumo's engine: how many levels farther than the best colour the colour already on screen may be and
    // still stay, which keeps still parts still and the file small; 0 at the top quality.
    double stillness() const;
    // Vellumo's engine: the largest change of a pixel from one frame to the next, in levels, that counts as
    // grain and is smoothed over time; only at the bottom of the scale (below 15), 0 above it.
    double grain() const;
    // Vellumo's engine: how far, in levels of RGB, a pixel may stray from its colour so that the
    // compression finds longer strings; 0 (lossless) at the top quality.
    double error_budget() const;
    // A rough size of the GIF for `seconds` of source, good for comparing settings, not a promise.
    std::int64_t estimate_bytes(double seconds) const;
    // The speed as played: never below 0.05, so a stretch's playing time stays finite.
    double played_speed() const;

    bool operator==(const Settings&) const = default;
};

// The side of the picture a size is asked for; the other side follows the source's shape.
enum class Side { height, width };

// An output size as asked: `length` pixels along one side, held at the source's size (a GIF larger than its
// source only blurs it).
struct SizeAsk {
    Side side = Side::height;
    double length = 0.0;
};

// The GIF's size for a source of `source` pixels, both sides `side`; (0, 0) for a source without a size.
QSize fit(QSize source, const SizeAsk& ask);

struct Preset {
    const char* key;  // stable, stored in the settings file
    // Translation keys of the card title and its tooltip; the text comes from the table in force.
    const char* title_key;
    double fps;
    int height;  // "1080p" means height
    int quality;
    const char* note_key;

    // The card line, "720p · 12,5 fps": a decimal comma in every language.
    QString spec() const;
    // The height fixed first, the width following the source's shape; never larger than the source.
    // (0, 0) for a source without a size.
    QSize out_size(int src_w, int src_h) const;
    // Fresh settings for a source: the preset's rate and quality, normal speed, forwards.
    Settings settings(int src_w, int src_h) const;
};

// In the order of the preset cards; the first is the fallback for an unknown key.
inline constexpr std::array<Preset, 3> PRESETS{{
    {"fhd", "preset.high", 25.0, 1080, 90, "preset.high_note"},
    {"hd", "preset.medium", 12.5, 720, 70, "preset.medium_note"},
    {"sd", "preset.low", 12.5, 480, 55, "preset.low_note"},
}};

// The frame rates the rate slider offers, in order.
inline constexpr std::array<double, 8> FPS_STEPS{5.0, 8.0, 10.0, 12.5, 15.0, 20.0, 25.0, 30.0};

// Nearest integer (halves to even), minus one when odd, at least 2: FFmpeg's scaler passes through a
// chroma-subsampled format and shifts an odd side by one column.
int even(double n);
// A side of the GIF for a source side of `source` pixels: `even`, yet never larger than the source, so
// a side of one pixel stays one (a GIF is never larger than what it was made from).
int side(double n, int source);

// The index of the step closest to `fps`; the lower one on a tie.
int nearest_fps_index(double fps);

// The preset with `key`, else the first.
const Preset& preset_by_key(const QString& key);

// "{stem}_{height}p{fps}[_{speed%}pc][_rev].gif", e.g. clip_720p12.5_50pc_rev.gif.
QString suggest_name(const QString& src_path, const Settings& st);

}  // namespace encoder
