// Frame-table read (demux only) against ffprobe's packet listing of the same file, median of 5 runs each.
#include "core/media.h"
#include "measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int RUNS = 5;

// A 10-minute 1080p H.264 clip, made once and kept between runs.
QString ten_minute_clip()
{
    const QString path = QDir::tempPath() + QStringLiteral("/vellumo-bench/clip-10min-1080p.mp4");
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(QFileInfo(path).path());
    std::printf("making %s (once)...\n", qPrintable(path));
    std::fflush(stdout);
    const QString partial = path + QStringLiteral(".part.mp4");
    const bool made =
        measure::run_tool(QStringLiteral("ffmpeg"),
                          {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=600",
                           "-c:v", "libx264", "-preset", "ultrafast", "-g", "250", "-b:v", "8M", partial});
    return made && QFile::rename(partial, path) ? path : QString();
}

}  // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    const QString clip = argc > 1 ? QString::fromLocal8Bit(argv[1]) : ten_minute_clip();
    if (clip.isEmpty())
        return 1;

    size_t frames = 0;
    const double ours = measure::median_ms(RUNS, [&] { frames = media::probe_pts(clip).size(); });
    QByteArray listing;
    const double theirs = measure::median_ms(RUNS, [&] {
        measure::run_tool(QStringLiteral("ffprobe"),
                          {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts", "-of", "csv", clip},
                          &listing);
    });
    const qsizetype listed = listing.count('\n');

    std::printf("probe_pts on %s\n", qPrintable(QFileInfo(clip).fileName()));
    std::printf("  vellumo probe_pts : %9.1f ms  (%zu frames)\n", ours, frames);
    std::printf("  ffprobe packets   : %9.1f ms  (%lld packets)\n", theirs, static_cast<long long>(listed));
    std::printf("  ratio             : %9.2f × ffprobe (median of %d runs each; target ≤ 1.00)\n", ours / theirs, RUNS);
    return frames == static_cast<size_t>(listed) ? 0 : 1;
}
