// Frame-table read (demux only) against ffprobe's packet listing of the same file, median of 5 runs each.
#include "core/av/media.h"
#include "measure.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int RUNS = 5;

}  // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    const QString clip = argc > 1 ? QString::fromLocal8Bit(argv[1]) : measure::ten_minute_clip();

    size_t frames = 0;
    // Each run overwrites frames, so the count printed and compared below is that of the last run.
    const double ours = measure::median_ms(RUNS, [&] { frames = media::probe_pts(clip).size(); });
    QByteArray listing;
    const double theirs = measure::median_ms(RUNS, [&] {
        measure::run_tool(QStringLiteral("ffprobe"),
                          {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts", "-of", "csv", clip},
                          &listing);
    });
    // The csv writer puts each packet on its own line, so counting newlines counts packets without
    // parsing any pts.
    const qsizetype listed = listing.count('\n');

    std::printf("probe_pts on %s\n", qPrintable(QFileInfo(clip).fileName()));
    std::printf("  vellumo probe_pts : %9.1f ms  (%zu frames)\n", ours, frames);
    std::printf("  ffprobe packets   : %9.1f ms  (%lld packets)\n", theirs, static_cast<long long>(listed));
    std::printf("  ratio             : %9.2f × ffprobe (median of %d runs each; target ≤ 1.00)\n", ours / theirs, RUNS);
    // The exit status reflects the counts, not the speed: a ratio above 1.00 still exits 0, while
    // 250 frames against 249 listed packets exits 1, since the two timings would then cover
    // different work.
    return frames == static_cast<size_t>(listed) ? 0 : 1;
}
