// What the hand waits for in the adjust column: the video view regrading its held 1920-wide frame after one
// change of the grade, while a slider is held (fast mode, the 640-pixel copy) and on release (the full copy, at
// most 1600 pixels wide), beside the ffmpeg tool running a comparable colour and rotation chain at the same sizes.
#include "core/grade/grade.h"
#include "looks.h"
#include "measure.h"
#include "ui/widgets/video_view.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int STEPS = 200;
constexpr int SRC_W = 1920;
constexpr int SRC_H = 1080;

struct Spread {
    double median;
    double p95;
};

Spread spread(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 95 / 100]};
}

// Every step moves the exposure to a value not seen in the last steps, so each one builds its colour tables as a
// dragged slider does.
std::vector<double> regrades(widgets::VideoView& view, grade::Grade& g)
{
    std::vector<double> times;
    for (int i = 0; i < STEPS; ++i) {
        g.exposure = -100 + (i * 37) % 201;
        QElapsedTimer timer;
        timer.start();
        view.set_grade(g);
        times.push_back(measure::ms(timer));
    }
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    const QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("frame.rgb"));
    const QImage frame = measure::testsrc_frame(raw, SRC_W, SRC_H);
    if (frame.isNull())
        measure::fail(QStringLiteral("cannot make the test frame"));

    grade::Grade g = looks::every_field();
    widgets::VideoView view;
    view.resize(1280, 720);
    view.set_grade(g);
    view.set_image(frame);

    view.set_nhanh(true);
    const Spread drag = spread(regrades(view, g));
    view.set_nhanh(false);
    const Spread typed = spread(regrades(view, g));
    // Letting go: from the small copy back to the full one, one regrade.
    std::vector<double> releases;
    for (int i = 0; i < STEPS / 4; ++i) {
        view.set_nhanh(true);
        QElapsedTimer timer;
        timer.start();
        view.set_nhanh(false);
        releases.push_back(measure::ms(timer));
    }
    const Spread release = spread(releases);

    const QString chain = QStringLiteral("eq=contrast=1.15:brightness=0.05:saturation=1.2,colorbalance=rm=0.05:bm=-0.05,"
                                         "rotate=7*PI/180");
    const int fast_w = widgets::VideoView::XEM_NHANH;
    const int full_w = widgets::VideoView::XEM_W;
    const double tool_fast = measure::ffmpeg_filter_ms(
        raw, SRC_W, SRC_H, STEPS, QStringLiteral("scale=%1:-2,%2").arg(fast_w).arg(chain));
    const double tool_full = measure::ffmpeg_filter_ms(
        raw, SRC_W, SRC_H, STEPS, QStringLiteral("scale=%1:-2,%2").arg(full_w).arg(chain));

    measure::out() << "Regrade of a held " << SRC_W << "×" << SRC_H << " testsrc2 frame, every field set, " << STEPS
                   << " changes; load " << measure::load_average() << "\n\n";
    measure::row({"step", "median ms", "p95 ms", "target", "ffmpeg tool, same size, per frame"});
    measure::row({"---", "---:", "---:", "---", "---:"});
    measure::row({QStringLiteral("drag step (fast, %1 px)").arg(fast_w), measure::fixed(drag.median, 2),
                  measure::fixed(drag.p95, 2), "≤ 8 ms", measure::fixed(tool_fast, 2)});
    measure::row({QStringLiteral("release (full, %1 px)").arg(full_w), measure::fixed(release.median, 2),
                  measure::fixed(release.p95, 2), "≤ 33 ms", measure::fixed(tool_full, 2)});
    measure::row({QStringLiteral("typed change (full, %1 px)").arg(full_w), measure::fixed(typed.median, 2),
                  measure::fixed(typed.p95, 2), "≤ 33 ms", measure::fixed(tool_full, 2)});
    measure::out().flush();
    return 0;
}
