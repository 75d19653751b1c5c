// The readout's size prediction against the real size, on the clips quality_curves.sh made, 3 s from 1 s at
// 12.5 fps: the readout's path (ExportThread::set_predicting on two threads, as SizePrediction runs it:
// windows of the stretch written with the whole stretch's palette and scaled up) beside the whole export, at 720
// lines and qualities 40, 70 and 100, with what plain exports of the windows alone (their palettes made from
// each window) predicted before; then the seconds each takes to its figure at 1080 lines, taking turns.
//
//   bench_size_predictor CLIP_FOLDER
#include "core/av/media.h"
#include "core/export/encoder.h"
#include "core/export/size_target.h"
#include "export_measure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double START = 1.0;
constexpr double DURATION = 3.0;
constexpr int THREADS = 2;  // SizePrediction::THREADS

encoder::Settings at(const media::MediaInfo& info, int height, int quality)
{
    encoder::Settings settings;
    settings.engine = encoder::Engine::vellumo;
    settings.height = height;
    settings.width = encoder::even(double(info.width) * height / info.height);
    settings.fps = 12.5;
    settings.quality = quality;
    return settings;
}

// The readout's figure.
std::int64_t predicted(const QString& clip, const QString& sample, const encoder::Settings& settings)
{
    ExportThread job(clip, sample, START, DURATION, settings);
    job.set_threads(THREADS);
    job.set_predicting(true);
    std::int64_t bytes = 0;
    QObject::connect(job.sig(), &ExportSignals::done, [&bytes](const QString&, qint64 size) { bytes = size; });
    job.run();
    if (bytes <= 0)
        measure::fail(QStringLiteral("no prediction for %1").arg(clip));
    return bytes;
}

// The figure before: plain exports of the windows, each palette from its window alone.
std::int64_t window_alone(const QString& clip, const QString& sample, const encoder::Settings& settings)
{
    return size_target::sampled_bytes(
        [&clip](const QString& path, double from, double length, const encoder::Settings& made) {
            ExportThread window(clip, path, from, length, made);
            window.set_threads(THREADS);
            window.run();
            return std::int64_t(QFileInfo(path).size());
        },
        sample, START, DURATION, settings);
}

double seconds_of(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.elapsed()) / 1000;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        measure::fail(QStringLiteral("usage: bench_size_predictor CLIP_FOLDER"));
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir scratch;
    const QString sample = scratch.filePath(QStringLiteral("sample.gif"));
    const QStringList clips = folder.entryList({"*.mp4", "*.mov", "*.webm"}, QDir::Files, QDir::Name);
    measure::row({"clip", "quality", "predicted", "real", "real ÷ predicted", "real ÷ window alone"});
    measure::row({"---", "---:", "---:", "---:", "---:", "---:"});
    double worst = 0;
    double worst_before = 0;
    for (const QString& name : clips) {
        const QString clip = folder.filePath(name);
        const media::MediaInfo info = media::probe(clip);
        for (const int quality : {40, 70, 100}) {
            const encoder::Settings settings = at(info, 720, quality);
            const std::int64_t guess = predicted(clip, sample, settings);
            const std::int64_t before = window_alone(clip, sample, settings);
            const std::int64_t real = measure::export_gif(clip, scratch.filePath(QStringLiteral("whole.gif")), START, DURATION, settings);
            const double ratio = double(real) / double(guess);
            const double ratio_before = double(real) / double(before);
            worst = std::max(worst, std::abs(ratio - 1));
            worst_before = std::max(worst_before, std::abs(ratio_before - 1));
            measure::row({name, QString::number(quality), QString::number(guess), QString::number(real),
                          measure::fixed(ratio, 3), measure::fixed(ratio_before, 3)});
        }
    }
    measure::out() << "\nfarthest off: " << measure::fixed(worst * 100, 1) << " % (window alone: "
                   << measure::fixed(worst_before * 100, 1) << " %)\n\n";

    // From the start of the sample build to the figure, at 1080 lines and quality 70, taking turns.
    measure::row({"clip (1080 lines)", "seconds to the figure", "window alone"});
    measure::row({"---", "---:", "---:"});
    for (const QString& name : clips) {
        const QString clip = folder.filePath(name);
        const encoder::Settings settings = at(media::probe(clip), 1080, 70);
        const double store = seconds_of([&] { predicted(clip, sample, settings); });
        const double alone = seconds_of([&] { window_alone(clip, sample, settings); });
        measure::row({name, measure::fixed(store, 2), measure::fixed(alone, 2)});
    }
    return 0;
}
