// The grade against a plain smooth scale of the same frame, median per frame over 200 frames each:
// the full render (every field set, 1600×900 to 1280×720), the colour stage alone at 1280×720, and,
// for reference, FFmpeg's own bilinear scale of the same frame.
#include "core/grade/grade.h"
#include "looks.h"
#include "measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int FRAMES = 200;
constexpr int SRC_W = 1600;
constexpr int SRC_H = 900;
constexpr int OUT_W = 1280;
constexpr int OUT_H = 720;

}  // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    // Holds the raw frame until main returns; the ffmpeg run near the end reads it again, so the
    // folder must outlive that call.
    const QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("frame.rgb"));
    const QImage frame = measure::testsrc_frame(raw, SRC_W, SRC_H);
    // Null when ffmpeg fails or the raw file is not exactly 1600 × 900 × 3 = 4,320,000 bytes.
    if (frame.isNull())
        return 1;

    const grade::Grade every = looks::every_field();
    grade::Grade colour_only = every;
    // Zoom is a percentage, so 100 is its neutral value, while the offsets, rotation and crops
    // rest at 0; the seven colour fields keep their values.
    colour_only.zoom = 100;
    colour_only.off_x = colour_only.off_y = colour_only.rotate = 0;
    colour_only.crop_l = colour_only.crop_r = colour_only.crop_t = colour_only.crop_b = 0.0;
    // Scaled before the timing starts, so the colour run pays for no resize.
    const QImage output_sized = frame.scaled(OUT_W, OUT_H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QImage sink;
    // The order of the works fixes the indices read below: plain scale, full render, colour only.
    const std::vector<double> ms = measure::medians_ms(
        FRAMES, {[&] { sink = frame.scaled(OUT_W, OUT_H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); },
                 [&] { sink = grade::render(frame, every, OUT_W, OUT_H); },
                 [&] { sink = grade::render(output_sized, colour_only); }});
    const double scale = ms[0];
    const double full = ms[1];
    const double colour = ms[2];
    // A mean, not a median: ffmpeg's total rtime divided by the frames, so 0.5 s over 200 gives
    // 2.5 ms.
    const double ffmpeg =
        measure::ffmpeg_filter_ms(raw, SRC_W, SRC_H, FRAMES, QStringLiteral("scale=%1:%2:flags=bilinear").arg(OUT_W).arg(OUT_H));

    std::printf("grade render, %dx%d testsrc2 frame, median per frame over %d frames\n", SRC_W, SRC_H, FRAMES);
    std::printf("  QImage::scaled smooth to %dx%d : %7.2f ms\n", OUT_W, OUT_H, scale);
    // With a scale of 4 ms, a render of 10 ms prints 2.50. The target is only printed: missing it
    // leaves the exit code at 0.
    std::printf("  render, every field, to %dx%d  : %7.2f ms  = %5.2f × scale (target ≤ 3.00)\n", OUT_W, OUT_H,
                full, full / scale);
    std::printf("  render, colour only, %dx%d     : %7.2f ms  = %5.2f × scale (target ≤ 1.00)\n", OUT_W, OUT_H,
                colour, colour / scale);
    // A failed ffmpeg run or unreadable timing gives -1, which drops this reference line only.
    if (ffmpeg > 0.0)
        std::printf("  ffmpeg scale=%d:%d:flags=bilinear: %7.2f ms  (mean over the same %d frames, reference)\n", OUT_W,
                    OUT_H, ffmpeg, FRAMES);
    return 0;
}
