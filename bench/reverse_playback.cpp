// Reverse playback as the window runs it: from pressing play with the reverse switch on over a 3 s range of a
// 1080p long-GOP clip to the first reversed frame on screen, beside the ffmpeg tool's `reverse` filter over the
// same range to raw frames at the same size; the growth of the peak resident size while the cache builds, beside
// its BUDGET; and the pacing of one reversed pass at 25 fps (frames shown against frames due, the largest gap).
#include "measure.h"
#include "ui/main_window.h"
#include "ui/widgets/timeline.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <set>

namespace {

constexpr int IN = 100;   // 4 s after the first key frame: the cache decodes from it
constexpr int OUT = 174;  // 75 frames, 3 s at 25 fps
constexpr int RUNS = 5;

// Resident kibibytes: "VmRSS" now, or "VmHWM" the peak since the last reset.
long status_kib(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

void reset_peak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Run {
    double first_ms;
    double growth_mib;
    int shown;
    int due;
    double largest_gap_ms;
};

Run one_run(app::MainWindow& window, const QString& clip)
{
    window.load(clip);
    if (!measure::spin_until([&] { return window.current_frame == 0 && !window.pump_timer->isActive(); }, 10000))
        measure::fail(QStringLiteral("the clip did not open"));
    window._set_loop(false);
    window.seek(IN);
    window.mark_in();
    window.seek(OUT);
    window.mark_out();
    window._set_reverse(true);
    measure::spin_until([&] { return !window.pump_timer->isActive(); }, 5000);

    std::vector<double> ticks;
    std::set<std::int64_t> frames;
    QElapsedTimer clock;
    const auto tick = QObject::connect(window.play_timer, &QTimer::timeout, &window, [&] {
        ticks.push_back(measure::ms(clock));
        frames.insert(window.current_frame);
    });
    const long before = status_kib("VmRSS:");
    reset_peak();
    clock.start();
    window.toggle_play();
    if (!measure::spin_until([&] { return !ticks.empty(); }, 60000))
        measure::fail(QStringLiteral("reverse playback did not start"));
    const long peak = status_kib("VmHWM:");
    if (!measure::spin_until([&] { return !window.playing; }, 60000))
        measure::fail(QStringLiteral("reverse playback did not end"));
    QObject::disconnect(tick);
    window._set_reverse(false);

    double gap = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        gap = std::max(gap, ticks[i] - ticks[i - 1]);
    const double pass_ms = ticks.back() - ticks.front();
    return {ticks.front(), double(peak - before) / 1024.0, int(frames.size()), int(pass_ms / 40.0) + 1, gap};
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    const QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    qputenv("VELLUMO_CHANNEL", "external");
    QApplication application(argc, argv);
    const QString clip = measure::long_gop_1080p(argc > 1 ? QString::fromLocal8Bit(argv[1]) : measure::clip_folder());

    app::MainWindow window;
    window.show();
    std::vector<Run> runs;
    for (int i = 0; i < RUNS; ++i)
        runs.push_back(one_run(window, clip));
    const auto median_of = [&](auto field) {
        std::vector<double> values;
        for (const Run& run : runs)
            values.push_back(double(field(run)));
        return measure::median(values);
    };
    const int width = window.rev ? window.rev->width() : 0;
    const int height = window.rev ? window.rev->height() : 0;

    const double start = IN / 25.0;
    const double tool = measure::median_ms(RUNS, [&] {
        measure::tool_ms({"-ss", QString::number(start), "-i", clip, "-frames:v", QString::number(OUT - IN + 1),
                          "-vf", QStringLiteral("scale=%1:%2,format=rgb24,reverse").arg(width).arg(height), "-f",
                          "rawvideo", "/dev/null"});
    });

    QTextStream& out = measure::out();
    out << "| measure | Vellumo | ffmpeg tool | ratio |\n|---|---|---|---|\n";
    const double first = median_of([](const Run& run) { return run.first_ms; });
    out << "| reverse play → first reversed frame, 75 frames of 1080p long GOP at " << width << "×" << height
        << ", ms (median of " << RUNS << ") | " << measure::fixed(first, 0) << " | " << measure::fixed(tool, 0)
        << " (`reverse` to raw frames) | " << measure::fixed(first / tool, 2) << " |\n";
    const double budget = double(ReverseCache::BUDGET) / (1 << 20);
    const double growth = median_of([](const Run& run) { return run.growth_mib; });
    out << "| peak resident growth while the cache builds, MiB | " << measure::fixed(growth, 0) << " | BUDGET "
        << measure::fixed(budget, 0) << " | " << measure::fixed(growth / budget, 2) << " × BUDGET |\n";
    const double shown = median_of([](const Run& run) { return run.shown; });
    const double due = median_of([](const Run& run) { return run.due; });
    out << "| one reversed pass at 25 fps: frames shown / due | " << shown << " / " << due << " | | "
        << measure::fixed(100.0 * shown / due, 1) << " % |\n";
    out << "| largest gap between two shown frames, ms | "
        << measure::fixed(median_of([](const Run& run) { return run.largest_gap_ms; }), 1) << " | | |\n";
    out.flush();
    return 0;
}
