// The grade against a plain smooth scale of the same frame, median per frame over 200 frames each:
// the full render (every field set, 1600×900 to 1280×720), the colour stage alone at 1280×720, and,
// for reference, FFmpeg's own bilinear scale of the same frame.
#include "core/grade.h"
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

// One testsrc2 frame as packed RGB, the form decoded frames reach the grade in; also kept as raw video.
QImage test_frame(const QString& raw)
{
    if (!measure::run_tool(QStringLiteral("ffmpeg"),
                           {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                            QStringLiteral("testsrc2=s=%1x%2").arg(SRC_W).arg(SRC_H), "-frames:v", "1", "-f",
                            "rawvideo", "-pix_fmt", "rgb24", raw}))
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != SRC_W * SRC_H * 3)
        return {};
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), SRC_W, SRC_H, SRC_W * 3,
                  QImage::Format_RGB888)
        .copy();
}

// Milliseconds per frame of ffmpeg scaling the raw frame, repeated FRAMES times, to the output size.
double ffmpeg_scale_ms(const QString& raw)
{
    QByteArray errors;
    if (!measure::run_tool(QStringLiteral("ffmpeg"),
                           {"-nostdin", "-benchmark", "-stream_loop", QString::number(FRAMES - 1), "-f", "rawvideo",
                            "-pix_fmt", "rgb24", "-s", QStringLiteral("%1x%2").arg(SRC_W).arg(SRC_H), "-i", raw,
                            "-vf", QStringLiteral("scale=%1:%2:flags=bilinear").arg(OUT_W).arg(OUT_H), "-f", "null",
                            "-"},
                           nullptr, &errors))
        return -1.0;
    const auto match = QRegularExpression(QStringLiteral("rtime=([0-9.]+)s")).match(QString::fromUtf8(errors));
    return match.hasMatch() ? match.captured(1).toDouble() * 1000.0 / FRAMES : -1.0;
}

}  // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    const QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("frame.rgb"));
    const QImage frame = test_frame(raw);
    if (frame.isNull())
        return 1;

    grade::Grade every;
    every.exposure = 20;
    every.contrast = 15;
    every.highlight = -30;
    every.shadow = 25;
    every.temp = 10;
    every.tint = -5;
    every.saturation = 20;
    every.zoom = 120;
    every.off_x = 5;
    every.off_y = -4;
    every.rotate = 7;
    every.crop_l = 5;
    every.crop_r = 5;
    every.crop_t = 4;
    every.crop_b = 4;
    grade::Grade colour_only = every;
    colour_only.zoom = 100;
    colour_only.off_x = colour_only.off_y = colour_only.rotate = 0;
    colour_only.crop_l = colour_only.crop_r = colour_only.crop_t = colour_only.crop_b = 0.0;
    const QImage output_sized = frame.scaled(OUT_W, OUT_H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QImage sink;
    const std::vector<double> ms = measure::medians_ms(
        FRAMES, {[&] { sink = frame.scaled(OUT_W, OUT_H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); },
                 [&] { sink = grade::render(frame, every, OUT_W, OUT_H); },
                 [&] { sink = grade::render(output_sized, colour_only); }});
    const double scale = ms[0];
    const double full = ms[1];
    const double colour = ms[2];
    const double ffmpeg = ffmpeg_scale_ms(raw);

    std::printf("grade render, %dx%d testsrc2 frame, median per frame over %d frames\n", SRC_W, SRC_H, FRAMES);
    std::printf("  QImage::scaled smooth to %dx%d : %7.2f ms\n", OUT_W, OUT_H, scale);
    std::printf("  render, every field, to %dx%d  : %7.2f ms  = %5.2f × scale (target ≤ 3.00)\n", OUT_W, OUT_H,
                full, full / scale);
    std::printf("  render, colour only, %dx%d     : %7.2f ms  = %5.2f × scale (target ≤ 1.00)\n", OUT_W, OUT_H,
                colour, colour / scale);
    if (ffmpeg > 0.0)
        std::printf("  ffmpeg scale=%d:%d:flags=bilinear: %7.2f ms  (mean over the same %d frames, reference)\n", OUT_W,
                    OUT_H, ffmpeg, FRAMES);
    return 0;
}
