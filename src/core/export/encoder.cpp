#include "core/export/encoder.h"

#include "core/base/file_checks.h"
#include "core/base/numbers.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace encoder {

namespace {

const QString SIERRA = QStringLiteral("sierra2_4a");

}  // namespace

int Settings::colors() const
{
    // Fewer than 64 colours wash skin tones out; the clamp holds a quality outside 10..100 in range.
    const auto count = numbers::round_half_even(24.0 + 232.0 * quality / 100.0);
    return static_cast<int>(std::clamp<std::int64_t>(count, 24, 256));
}

QString Settings::dither() const
{
    if (quality >= 85)
        return SIERRA;
    return quality >= 55 ? QStringLiteral("bayer:bayer_scale=3") : QStringLiteral("bayer:bayer_scale=5");
}

namespace {

// Vellumo's engine at each tenth of the quality scale, interpolated in between: measured on the benchmark's
// clips (bench/README.md) as the points where a step down costs the least SSIM for the bytes it saves.
// Keeping the colour on screen is the strongest saving on grainy footage, then fewer colours; dithering
// measured worse at every strength (it adds noise SSIM sees and the compression pays for). At the bottom,
// 16 colours kept still give smaller files with a far better picture than more colours smeared by a large
// error budget (0.03–0.07 SSIM on every camera-like clip).
struct Tuning {
    double palette, stillness, budget;
};
constexpr std::array<Tuning, 10> TUNING{{
    {16, 18, 8},     // 10
    {32, 9, 4},      // 20
    {44, 6, 4},      // 30
    {63, 4.5, 2},    // 40
    {96, 4, 0},      // 50
    {112, 3.5, 0},   // 60
    {160, 3, 0},     // 70
    {255, 2.5, 0},   // 80
    {255, 1.5, 0},   // 90
    {255, 0, 0},     // 100
}};

// Grain smoothing, only at the very bottom of the scale: it saves bytes there but costs SSIM everywhere, and
// half strengths cost more bytes than either none or full (a pixel creeps towards its colour over frames).
constexpr int GRAIN_BELOW = 15;
constexpr double GRAIN = 24;

double tuned(int quality, double Tuning::*field)
{
    const double at = std::clamp(quality, 10, 100) / 10.0 - 1;
    const int below = std::min(static_cast<int>(at), int(TUNING.size()) - 2);
    const double share = at - below;
    return TUNING[below].*field + (TUNING[below + 1].*field - TUNING[below].*field) * share;
}

}  // namespace

int Settings::palette_size() const
{
    return static_cast<int>(std::lround(tuned(quality, &Tuning::palette)));
}

int Settings::flat_palette_size() const
{
    // Measured on the screen recording (bench/README.md): a few exact colours keep text crisp at a size the
    // full palette with kept colours and an error budget only reaches smeared. Pairs of (palette, flat
    // palette), interpolated in between.
    constexpr std::array<std::pair<double, double>, 7> FLAT{{
        {16, 8}, {44, 12}, {63, 16}, {96, 24}, {112, 32}, {160, 48}, {255, 255}}};
    const double colours = std::clamp<double>(palette_size(), FLAT.front().first, FLAT.back().first);
    std::size_t above = 1;
    while (above + 1 < FLAT.size() && FLAT[above].first < colours)
        ++above;
    const auto [x0, y0] = FLAT[above - 1];
    const auto [x1, y1] = FLAT[above];
    return static_cast<int>(std::lround(y0 + (y1 - y0) * (colours - x0) / (x1 - x0)));
}

double Settings::stillness() const
{
    return tuned(quality, &Tuning::stillness);
}

double Settings::grain() const
{
    return quality < GRAIN_BELOW ? GRAIN : 0;
}

double Settings::error_budget() const
{
    return tuned(quality, &Tuning::budget);
}

double Settings::played_speed() const
{
    return std::max(0.05, speed);
}

std::int64_t Settings::estimate_bytes(double seconds) const
{
    const std::int64_t frames =
        std::max<std::int64_t>(1, numbers::round_half_even(seconds / played_speed() * fps));
    double per_pixel = 0.15 + 0.25 * colors() / 256;
    const QString method = dither();
    if (method == SIERRA)
        per_pixel += 0.03;
    else if (method.endsWith(QLatin1String("=3")))
        per_pixel += 0.01;
    return static_cast<std::int64_t>(static_cast<double>(std::int64_t(width) * height * frames) * per_pixel);
}

QString engine_key(Engine engine)
{
    return engine == Engine::vellumo ? QStringLiteral("vellumo") : QStringLiteral("ffmpeg");
}

std::optional<Engine> engine_by_key(const QString& key)
{
    for (const Engine engine : {Engine::vellumo, Engine::ffmpeg})
        if (key == engine_key(engine))
            return engine;
    return std::nullopt;
}

QString Preset::spec() const
{
    return QStringLiteral("%1p · %2 fps")
        .arg(height)
        .arg(numbers::general(fps))
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

QSize Preset::out_size(int src_w, int src_h) const
{
    return fit(QSize(src_w, src_h), {Side::height, static_cast<double>(height)});
}

QSize fit(QSize source, const SizeAsk& ask)
{
    const int w = source.width();
    const int h = source.height();
    if (w <= 0 || h <= 0)
        return {0, 0};
    if (ask.side == Side::height) {
        const double held = std::min(ask.length, static_cast<double>(h));
        return {side(w * held / h, w), side(held, h)};
    }
    const double held = std::min(ask.length, static_cast<double>(w));
    return {side(held, w), side(held * h / w, h)};
}

Settings Preset::settings(int src_w, int src_h) const
{
    const QSize size = out_size(src_w, src_h);
    Settings st;
    st.fps = fps;
    st.quality = quality;
    st.width = size.width();
    st.height = size.height();
    return st;
}

int even(double n)
{
    std::int64_t rounded = numbers::round_half_even(n);
    if (rounded % 2 != 0)
        --rounded;
    return static_cast<int>(std::max<std::int64_t>(2, rounded));
}

int side(double n, int source)
{
    return source > 0 ? std::min(even(n), source) : even(n);
}

int nearest_fps_index(double fps)
{
    int best = 0;
    for (int i = 1; i < int(FPS_STEPS.size()); ++i)
        if (std::abs(FPS_STEPS[i] - fps) < std::abs(FPS_STEPS[best] - fps))
            best = i;
    return best;
}

const Preset& preset_by_key(const QString& key)
{
    const auto found = std::find_if(PRESETS.begin(), PRESETS.end(),
                                    [&key](const Preset& preset) { return key == QLatin1String(preset.key); });
    return found != PRESETS.end() ? *found : PRESETS.front();
}

QString suggest_name(const QString& src_path, const Settings& st)
{
    QString tail;
    if (std::abs(st.speed - 1.0) > 0.000001)
        tail += QLatin1Char('_') + numbers::general(st.speed * 100.0) + QStringLiteral("pc");
    if (st.reverse)
        tail += QStringLiteral("_rev");
    return QFileInfo(file_checks::shown_path(src_path)).completeBaseName() + QLatin1Char('_') + QString::number(st.height) + QLatin1Char('p') +
           numbers::general(st.fps) + tail + QStringLiteral(".gif");
}

}  // namespace encoder
