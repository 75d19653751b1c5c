// The readout's size prediction against the real size: a window of the stretch exported at the settings and
// scaled up (size_target::sample_window, scaled_up), beside the whole export, on the clips quality_curves.sh
// made, 3 s from 1 s at 720 lines and 12.5 fps, at qualities 40, 70 and 100.
//
//   bench_size_predictor CLIP_FOLDER
#include "core/av/media.h"
#include "core/export/encoder.h"
#include "core/export/size_target.h"
#include "export_measure.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace {

constexpr double START = 1.0;
constexpr double DURATION = 3.0;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        measure::fail(QStringLiteral("usage: bench_size_predictor CLIP_FOLDER"));
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir scratch;
    measure::row({"clip", "quality", "predicted", "real", "real ÷ predicted"});
    measure::row({"---", "---:", "---:", "---:", "---:"});
    double worst = 0;
    for (const QString& name : folder.entryList({"*.mp4", "*.mov", "*.webm"}, QDir::Files, QDir::Name)) {
        const QString clip = folder.filePath(name);
        const media::MediaInfo info = media::probe(clip);
        for (const int quality : {40, 70, 100}) {
            encoder::Settings settings;
            settings.engine = encoder::Engine::vellumo;
            settings.height = 720;
            settings.width = encoder::even(double(info.width) * 720 / info.height);
            settings.fps = 12.5;
            settings.quality = quality;
            const size_target::Window window = size_target::sample_window(START, DURATION, settings);
            const QString sample = scratch.filePath(QStringLiteral("sample.gif"));
            measure::export_gif(clip, sample, window.from, window.length, settings);
            const std::int64_t predicted = size_target::scaled_up(sample, window, DURATION, settings);
            const std::int64_t real = measure::export_gif(clip, scratch.filePath(QStringLiteral("whole.gif")), START, DURATION, settings);
            const double ratio = double(real) / double(predicted);
            worst = std::max(worst, std::abs(ratio - 1));
            measure::row({name, QString::number(quality), QString::number(predicted), QString::number(real),
                          measure::fixed(ratio, 3)});
        }
    }
    measure::out() << "\nfarthest off: " << measure::fixed(worst * 100, 1) << " %" << Qt::endl;
    return 0;
}
