#include "core/export/size_target.h"

#include "core/base/error.h"
#include "core/base/numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <tuple>

namespace size_target {

namespace {

// Aimed at: the middle of the band a result should land in, nine tenths to all of the limit.
constexpr double AIM = 0.95;
constexpr double LOWEST_SHARE = 0.90;
// Quality steps from a sample within which no other is taken.
constexpr int NEAR = 3;

std::int64_t aimed_at(std::int64_t limit)
{
    return static_cast<std::int64_t>(AIM * static_cast<double>(limit));
}

// The heights the size target may step down to, below the wanted one.
constexpr std::array<int, 5> HEIGHTS{1080, 720, 480, 360, LEAST_HEIGHT};

encoder::Settings with(encoder::Settings settings, double fps, int height, int quality)
{
    if (height != settings.height && settings.height > 0) {
        settings.width = encoder::even(static_cast<double>(settings.width) * height / settings.height);
        settings.height = encoder::even(height);
    }
    settings.fps = fps;
    settings.quality = quality;
    return settings;
}

// The frame rates and heights to try, in the order they are given up: the wanted frame rate first and the
// lower steps after it, at the wanted height first and the lower heights after it.
std::vector<std::pair<double, int>> ladder(const encoder::Settings& wanted)
{
    std::vector<double> rates{wanted.fps};
    for (auto step = encoder::FPS_STEPS.rbegin(); step != encoder::FPS_STEPS.rend(); ++step)
        if (*step < wanted.fps - 1e-6)
            rates.push_back(*step);
    std::vector<int> heights{wanted.height};
    for (const int height : HEIGHTS)
        if (height < wanted.height)
            heights.push_back(height);
    std::vector<std::pair<double, int>> out;
    for (const int height : heights)
        for (const double rate : rates)
            out.emplace_back(rate, height);
    return out;
}

using Sizes = std::map<int, std::int64_t>;  // quality → bytes

// Along the benchmark's curve through two measured qualities, `quality` between them or beyond: what the clip
// makes as a share of that curve goes log-linearly from one to the other (the curve is steep where the
// palette grows fastest; a flat clip, such as a screen recording, makes ever more than its share below).
double along(const Sizes::value_type& a, const Sizes::value_type& b, int quality)
{
    const double share = double(quality - a.first) / double(b.first - a.first);
    const double from = std::log(double(a.second) / size_share(a.first));
    const double to = std::log(double(b.second) / size_share(b.first));
    return size_share(quality) * std::exp(from + share * (to - from));
}

// Through the two measured qualities nearest to `quality` (at least two): beyond them, never past the
// nearest one, since bytes grow with quality.
double through(const Sizes& sizes, int quality)
{
    auto second = sizes.lower_bound(quality);
    if (second != sizes.end() && second->first == quality)
        return double(second->second);
    if (second == sizes.end())
        return std::max(double(std::prev(second)->second), along(*std::prev(second, 2), *std::prev(second), quality));
    if (second == sizes.begin())
        return std::min(double(second->second), along(*second, *std::next(second), quality));
    return along(*std::prev(second), *second, quality);
}

// What was measured at one frame rate and height.
class Rung {
public:
    bool empty() const { return _points.empty(); }
    bool has(int quality) const { return _points.count(quality) != 0; }
    // Whether a sample lies within NEAR steps of `quality`, close enough that the curve between carries it.
    bool near(int quality) const
    {
        const auto above = _points.lower_bound(quality - NEAR);
        return above != _points.end() && above->first <= quality + NEAR;
    }
    void add(int quality, std::int64_t bytes) { _points[quality] = std::max<std::int64_t>(1, bytes); }
    // A whole export's size at a quality: once there is one, sizes follow from it along the clip's own
    // curve through its samples, and once there are two, through them.
    void calibrate(int quality, std::int64_t bytes) { _whole[quality] = std::max<std::int64_t>(1, bytes); }
    // While this rung has one sample, its sizes follow quality as those of `shape` (a rung measured more
    // closely: a lower rate or size changes the clip's curve little) do, or else the benchmark's curve.
    void follow(const Rung& shape) { _shape = &shape; }

    std::int64_t estimate(int quality) const
    {
        if (_whole.empty())
            return std::llround(raw(quality));
        // A sample runs high or low by a share that stays much the same from one quality to the next. From
        // two whole exports on, through them: the samples are noisier than the steps between them.
        if (_whole.size() == 1) {
            const auto [at, bytes] = *_whole.begin();
            return std::llround(raw(quality) * double(bytes) / raw(at));
        }
        return std::llround(through(_whole, quality));
    }

private:
    double raw(int quality) const
    {
        if (_points.size() >= 2)
            return through(_points, quality);
        const auto [at, bytes] = *_points.begin();
        if (_shape && _shape != this && _shape->_points.size() >= 2)
            return double(bytes) * _shape->raw(quality) / _shape->raw(at);
        return double(bytes) * size_share(quality) / size_share(at);
    }

    Sizes _points;  // bytes predicted from a sampled pass
    Sizes _whole;   // bytes of a whole export
    const Rung* _shape = nullptr;
};

// Reads the sub-blocks from `at` to the empty one; false when the data ends first.
bool skip_blocks(const QByteArray& data, qsizetype& at)
{
    while (at < data.size()) {
        const int length = static_cast<std::uint8_t>(data[at++]);
        if (length == 0)
            return true;
        at += length;
    }
    return false;
}

}  // namespace

std::optional<std::int64_t> parse(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?)\\s*([KMG]?)B?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = match.captured(1).toDouble(&ok);
    const QString unit = match.captured(2).toUpper();
    const double scale = unit == QLatin1String("K")   ? KILO
                         : unit == QLatin1String("M") ? KILO * KILO
                         : unit == QLatin1String("G") ? KILO * KILO * KILO
                                                      : 1;
    const double bytes = std::floor(number * scale);
    if (!ok || !std::isfinite(bytes) || bytes < 1 || bytes > 1e15)
        return std::nullopt;
    return static_cast<std::int64_t>(bytes);
}

std::vector<std::int64_t> frame_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (data.size() < 13 || !data.startsWith("GIF8"))
        return {};
    const auto byte = [&data](qsizetype at) { return static_cast<std::uint8_t>(data[at]); };
    qsizetype at = 13;
    if (byte(10) & 0x80)
        at += 3 * (qsizetype(1) << ((byte(10) & 7) + 1));
    std::vector<std::int64_t> frames;
    qsizetype frame_start = -1;  // where the current frame's control block began
    while (at < data.size()) {
        const std::uint8_t kind = byte(at);
        if (kind == ';')
            return frames;
        if (kind == 0x21) {
            if (at + 1 < data.size() && byte(at + 1) == 0xF9 && frame_start < 0)
                frame_start = at;
            at += 2;
            if (!skip_blocks(data, at))
                return {};
        } else if (kind == ',') {
            if (at + 10 > data.size())
                return {};
            const qsizetype begin = frame_start >= 0 ? frame_start : at;
            const std::uint8_t flags = byte(at + 9);
            at += 10;
            if (flags & 0x80)
                at += 3 * (qsizetype(1) << ((flags & 7) + 1));
            at += 1;  // the minimum code size
            if (!skip_blocks(data, at))
                return {};
            frames.push_back(at - begin);
            frame_start = -1;
        } else {
            return {};
        }
    }
    return {};
}

std::int64_t frames_of(double seconds, const encoder::Settings& settings)
{
    return std::max<std::int64_t>(1, numbers::round_half_even(seconds / settings.played_speed() * settings.fps));
}

double size_share(int quality)
{
    // The geometric mean over the benchmark's six clips at 720 and 480 lines (12.5 fps, 3 s; bench/size_share.sh)
    // at each tenth of the scale; the share at 10 ran from 0.03 (grainy ProRes) to 0.48 (the screen recording),
    // so samples of the clip itself correct it.
    constexpr std::array<double, 10> SHARE{0.095, 0.141, 0.179, 0.245, 0.333, 0.391, 0.546, 0.729, 0.901, 1.0};
    const double at = std::clamp(quality, 10, 100) / 10.0 - 1;
    const int below = std::min(static_cast<int>(at), int(SHARE.size()) - 2);
    return SHARE[below] + (SHARE[below + 1] - SHARE[below]) * (at - below);
}

Predictor::Predictor(Encode encode, QString scratch, double start, double duration)
    : _encode(std::move(encode)), _scratch(std::move(scratch)), _start(start), _duration(duration)
{
}

std::vector<Window> sample_windows(double start, double duration, const encoder::Settings& settings)
{
    // Enough source in each for a few frames after its first, which is drawn whole. Vellumo's engine makes
    // its tries from the stretch decoded once, where a window costs only its frames; FFmpeg's chain exports
    // each window from the source, decoding from the key frame before it, so it samples one.
    const double frame_seconds = settings.played_speed() / std::max(0.1, settings.fps);
    const int count = settings.engine == encoder::Engine::vellumo ? Predictor::WINDOWS : 1;
    const double length = std::max(duration * Predictor::SAMPLE_SHARE / count, 4 * frame_seconds);
    if (length * count >= duration)
        return {{start, duration, true}};
    std::vector<Window> windows;
    for (int i = 0; i < count; ++i)
        windows.push_back({start + (duration - length) * (i + 0.5) / count, length, false});
    return windows;
}

namespace {

struct Sampled {
    std::int64_t bytes = 0;
    bool whole = false;  // the GIF left in the sample's place is the whole stretch's
};

// The bytes of the frames after the first of a stretch of `count` frames, from those of each window after its
// own first. A window starts from a frame drawn whole, so what follows it stays still at first and grows for a
// few frames, as much more of the picture drifts from what is shown (the engine keeps a shown colour while it is
// near enough, most of all at low quality): each frame of that rise is met once in the stretch, after its first,
// and the frames beyond it are counted at the level of the windows' last ones, the nearest to where it settles.
// FFmpeg's chain keeps only what is unchanged, so its frames do not rise: each counts as the mean of them all.
double later_bytes(const std::vector<std::vector<std::int64_t>>& windows, std::int64_t count, bool rising)
{
    if (windows.empty())
        return 0;
    std::size_t shortest = windows.front().size();
    std::int64_t all = 0;
    std::int64_t all_count = 0;
    double last = 0;
    for (const std::vector<std::int64_t>& frames : windows) {
        shortest = std::min(shortest, frames.size());
        all = std::accumulate(frames.begin(), frames.end(), all);
        all_count += std::int64_t(frames.size());
        last += double(frames.back()) / double(windows.size());
    }
    if (!rising || shortest < 2)
        return double(all) / double(all_count) * double(count - 1);
    double rise = 0;  // the frames of the rise before the last position every window has
    for (std::size_t at = 0; at + 1 < shortest; ++at)
        for (const std::vector<std::int64_t>& frames : windows)
            rise += double(frames[at]) / double(windows.size());
    return rise + last * double(count - std::int64_t(shortest));
}

// A sampled pass: each window's GIF in turn into `sample`, the first frame of the first counted once (a GIF
// draws only its first whole), the others of every window as the frames after it (later_bytes), the header
// and trailer as they are. The last GIF stays in the sample's place.
Sampled sample_pass(const Encode& encode, const QString& sample, double start, double duration,
                    const encoder::Settings& settings)
{
    const std::int64_t count = frames_of(duration, settings);
    std::optional<std::int64_t> drawn_whole;  // the first window's header, trailer and first frame
    std::vector<std::vector<std::int64_t>> later;  // each window's frames after its first
    for (const Window& window : sample_windows(start, duration, settings)) {
        encode(sample, window.from, window.length, settings);
        const std::int64_t bytes = QFileInfo(sample).size();
        const std::vector<std::int64_t> frames = frame_bytes(sample);
        // A stretch the engine takes in one pass is made whole from the pictures kept.
        if (window.whole || std::int64_t(frames.size()) >= count)
            return {bytes, true};
        if (frames.empty())
            return {bytes, false};
        if (!drawn_whole)
            drawn_whole = bytes - std::accumulate(frames.begin() + 1, frames.end(), std::int64_t(0));
        if (frames.size() > 1)
            later.emplace_back(frames.begin() + 1, frames.end());
    }
    const bool rising = settings.engine == encoder::Engine::vellumo;
    return {*drawn_whole + static_cast<std::int64_t>(std::llround(later_bytes(later, count, rising))), false};
}

std::tuple<double, int, int> key_of(const encoder::Settings& settings)
{
    return {settings.fps, settings.height, settings.quality};
}

}  // namespace

std::int64_t sampled_bytes(const Encode& encode, const QString& sample, double start, double duration,
                           const encoder::Settings& settings)
{
    const auto removed = qScopeGuard([&sample] { QFile::remove(sample); });
    return sample_pass(encode, sample, start, duration, settings).bytes;
}

std::int64_t Predictor::bytes(const encoder::Settings& settings)
{
    const QString sample = QDir(_scratch).filePath(QStringLiteral("sample %1.gif").arg(_made++));
    auto removed = qScopeGuard([&sample] { QFile::remove(sample); });
    const Sampled sampled = sample_pass(_encode, sample, _start, _duration, settings);
    if (sampled.whole) {
        removed.dismiss();
        _whole[key_of(settings)] = sample;
    }
    return sampled.bytes;
}

std::optional<QString> Predictor::whole_at(const encoder::Settings& settings) const
{
    const auto found = _whole.find(key_of(settings));
    return found != _whole.end() ? std::optional(found->second) : std::nullopt;
}

encoder::Settings smallest(const encoder::Settings& wanted)
{
    const auto [fps, height] = ladder(wanted).back();
    return with(wanted, fps, height, LEAST_QUALITY);
}

Plan choose(const encoder::Settings& wanted, std::int64_t limit,
            const std::function<std::int64_t(const encoder::Settings&)>& predict)
{
    const std::int64_t aimed = aimed_at(limit);
    // The best quality that fits at a frame rate and height, if any.
    const auto at_best = [&](double fps, int height) -> std::optional<Plan> {
        for (int quality = 100; quality >= LEAST_QUALITY; --quality) {
            const encoder::Settings at = with(wanted, fps, height, quality);
            if (const std::int64_t guess = predict(at); guess <= aimed)
                return Plan{at, guess, true};
        }
        return std::nullopt;
    };
    const std::vector<std::pair<double, int>> rungs = ladder(wanted);
    if (std::optional<Plan> plan = at_best(rungs.front().first, rungs.front().second))
        return *plan;
    // The smallest settings next: when they do not fit, nothing between needs measuring. Their share of the
    // pixels and frames of the least quality at the wanted rate and size, four times over, bounds them from
    // above (measured: at most twice, the fixed cost of each frame weighing more in a small one); under the
    // limit, they fit without being measured.
    const encoder::Settings least = smallest(wanted);
    const encoder::Settings least_wanted = with(wanted, wanted.fps, wanted.height, LEAST_QUALITY);
    const double pixels = double(least.width) * least.height / std::max(1.0, double(wanted.width) * wanted.height);
    const double frames = least.fps / std::max(0.1, wanted.fps);
    const auto bound = static_cast<std::int64_t>(4 * pixels * frames * double(predict(least_wanted)));
    const std::int64_t least_bytes = bound <= limit ? bound : predict(least);
    if (least_bytes > limit)
        return {least, least_bytes, false};
    for (std::size_t rung = 1; rung + 1 < rungs.size(); ++rung)
        if (std::optional<Plan> plan = at_best(rungs[rung].first, rungs[rung].second))
            return *plan;
    return {least, least_bytes, true};
}

void too_big(std::int64_t limit, std::int64_t smallest)
{
    throw vellumo::Error(
        QStringLiteral("Không thể xuất GIF dưới %1 byte: nhỏ nhất có thể là khoảng %2 byte.").arg(limit).arg(smallest),
        {QStringLiteral("err.over_limit"), {{QStringLiteral("limit"), qlonglong(limit)}, {QStringLiteral("smallest"), qlonglong(smallest)}}});
}

encoder::Settings fit(const encoder::Settings& wanted, std::int64_t limit, const QString& destination, double start,
                      double duration, const Encode& encode)
{
    QTemporaryDir scratch(QDir(QDir::tempPath()).filePath(QStringLiteral("vellumo-fit-XXXXXX")));
    if (!scratch.isValid())
        throw vellumo::write_failed(scratch.path(), 0, scratch.errorString());
    Predictor predictor(encode, scratch.path(), start, duration);

    // What was measured at each frame rate and height: sizes at some qualities, from which the others are
    // interpolated, and how far the sampled pass was off from the whole export there.
    std::map<std::pair<double, int>, Rung> measured;
    const auto rung_of = [&measured](const encoder::Settings& at) -> Rung& { return measured[{at.fps, at.height}]; };
    const std::int64_t aimed = aimed_at(limit);
    int samples = 0;
    const auto sample = [&](const encoder::Settings& at) {
        rung_of(at).add(at.quality, predictor.bytes(at));
        ++samples;
    };
    // A rung is measured first at quality 100, whose palette the top fifth of the scale shares: a limit above
    // what it makes needs no other sample. Its least quality is measured before the rung is given up, never
    // guessed: a lower rate or size decodes the stretch again. The smallest settings are measured at that
    // quality alone.
    const auto predict = [&](const encoder::Settings& at) {
        Rung& rung = rung_of(at);
        if (rung.empty()) {
            rung.follow(rung_of(wanted));
            if (at.quality != LEAST_QUALITY)
                sample(with(at, at.fps, at.height, 100));
        }
        if (at.quality == LEAST_QUALITY && !rung.has(LEAST_QUALITY) && (rung.empty() || rung.estimate(LEAST_QUALITY) > aimed))
            sample(at);
        return rung.estimate(at.quality);
    };
    // Chosen again while choosing measured something: a choice made before a sample stands on guesses.
    const auto settled = [&] {
        Plan chosen;
        for (int before = -1; before != samples;) {
            before = samples;
            chosen = choose(wanted, limit, predict);
        }
        return chosen;
    };
    // How bytes follow quality differs from clip to clip: one more sample at the quality chosen before the
    // plan is trusted, unless one lies within a few steps of it. The whole export corrects what is left.
    Plan plan = settled();
    if (plan.fits && !rung_of(plan.settings).near(plan.settings.quality)) {
        sample(plan.settings);
        plan = settled();
    }
    if (!plan.fits)
        too_big(limit, plan.predicted);

    // Each try is written beside the destination; the largest under the limit is kept and moved into place.
    const QFileInfo target(destination);
    const auto beside = [&target] {
        auto file = std::make_unique<QTemporaryFile>(
            target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.gif").arg(target.completeBaseName())));
        if (!file->open())
            throw vellumo::write_failed(file->fileTemplate(), 0, file->errorString());
        file->close();
        return file;
    };
    std::unique_ptr<QTemporaryFile> kept;
    encoder::Settings kept_settings = plan.settings;
    std::int64_t kept_bytes = 0;
    std::int64_t last_bytes = plan.predicted;
    std::set<std::tuple<double, int, int>> tried;
    const auto of = key_of;
    // The least quality whose whole try came out above the limit at the frame rate and height of `at`.
    std::map<std::pair<double, int>, int> least_over;
    // One correction from the measured size is the rule; more only while the last one missed the band, each
    // between the two nearest sizes measured. When the choice comes back to settings already made, the band
    // lies within a steep step of the scale (a palette past a power of two costs a bit a code): one try
    // halfway between the quality kept and the least one above the limit, if any lies between.
    for (int attempt = 0; attempt < 5 && plan.fits; ++attempt) {
        if (!tried.insert(of(plan.settings)).second) {
            const auto over = kept ? least_over.find({kept_settings.fps, kept_settings.height}) : least_over.end();
            const bool low = kept_bytes < static_cast<std::int64_t>(LOWEST_SHARE * static_cast<double>(limit));
            if (!low || over == least_over.end() || over->second - kept_settings.quality < 2)
                break;
            plan.settings = kept_settings;
            plan.settings.quality = (kept_settings.quality + over->second) / 2;
            if (!tried.insert(of(plan.settings)).second)
                break;
        }
        std::unique_ptr<QTemporaryFile> file = beside();
        if (const std::optional<QString> made = predictor.whole_at(plan.settings)) {
            // A sampled pass that made the whole stretch made this try already.
            if (!QFile::remove(file->fileName()) || !QFile::copy(*made, file->fileName()))
                throw vellumo::write_failed(file->fileName(), 0, QFile(file->fileName()).errorString());
            last_bytes = QFileInfo(file->fileName()).size();
        } else {
            last_bytes = encode(file->fileName(), start, duration, plan.settings);
        }
        if (last_bytes > limit) {
            const auto [at, inserted] = least_over.try_emplace({plan.settings.fps, plan.settings.height}, plan.settings.quality);
            if (!inserted)
                at->second = std::min(at->second, plan.settings.quality);
        }
        const bool under = last_bytes <= limit;
        if (under && last_bytes > kept_bytes) {
            kept = std::move(file);
            kept_settings = plan.settings;
            kept_bytes = last_bytes;
        }
        const bool roomy = last_bytes < static_cast<std::int64_t>(LOWEST_SHARE * static_cast<double>(limit)) &&
                           plan.settings.quality < 100;
        if (under && !roomy)
            break;
        rung_of(plan.settings).calibrate(plan.settings.quality, last_bytes);
        plan = settled();
    }
    if (!kept)
        too_big(limit, plan.fits ? last_bytes : plan.predicted);
    if (QFile::exists(destination) && !QFile::remove(destination))
        throw vellumo::write_failed(destination, 0, QFile(destination).errorString());
    if (!kept->rename(destination))
        throw vellumo::write_failed(destination, 0, kept->errorString());
    kept->setAutoRemove(false);
    // A temporary file is the owner's alone; the GIF gets what a new file gets.
    QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ReadOther);
    return kept_settings;
}

}  // namespace size_target
