// What the clip board costs: a full board of 25 tiles of 720p GIFs in the real window, its resident memory and
// processor time while it animates and while it is hidden, beside the ffmpeg tool decoding the same 25 GIFs once;
// and the frame times of the column slides, with and without the animating board in the sliding column.
#include "core/export_thread.h"
#include "measure.h"
#include "ui/board/clip_tile.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr int TILES = 25;

double cpu_s()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double rss_mb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Share of one core used over `ms` of running the event loop, in percent.
double cpu_percent(int ms)
{
    const double start = cpu_s();
    QElapsedTimer wall;
    wall.start();
    spin(ms);
    return 100.0 * (cpu_s() - start) / (double(wall.nsecsElapsed()) / 1e9);
}

QString make_gif(const QString& folder)
{
    const QString source = measure::make_clip(folder, QStringLiteral("board-720p.mp4"),
                                              QStringLiteral("testsrc2=s=1280x720:r=25:d=4"),
                                              {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const QString gif = QDir(folder).filePath(QStringLiteral("board-720p.gif"));
    if (QFileInfo::exists(gif))
        return gif;
    encoder::Settings settings;
    settings.fps = 12.5;
    settings.width = 1280;
    settings.height = 720;
    settings.quality = 70;
    auto worker = std::make_shared<ExportThread>(source, gif, 0.0, 3.0, settings);
    worker->run();
    if (!QFileInfo::exists(gif))
        measure::fail(QStringLiteral("the export worker made no GIF"));
    return gif;
}

double thread_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Ticks {
    double median = 0;
    double worst = 0;
    double cpu_median = 0;  // the interface thread's processor time per step
    double cpu_worst = 0;
    int frames = 0;
};

// Toggles one tier and records the time between the slide's steps until it ends.
Ticks slide(app::MainWindow& w, QToolButton* toggle)
{
    std::vector<double> gaps;
    std::vector<double> cpu;
    double cpu_last = thread_cpu_ms();
    toggle->click();
    if (!w._truot_may)
        measure::fail(QStringLiteral("the toggle started no slide"));
    QElapsedTimer clock;
    clock.start();
    double last = 0;
    QObject::connect(w._truot_may, &QVariantAnimation::valueChanged, [&] {
        const double now = measure::ms(clock);
        gaps.push_back(now - last);
        last = now;
        const double used = thread_cpu_ms();
        cpu.push_back(used - cpu_last);
        cpu_last = used;
    });
    while (w._truot_may)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    spin(50);
    return {measure::median(gaps), *std::max_element(gaps.begin(), gaps.end()), measure::median(cpu),
            *std::max_element(cpu.begin(), cpu.end()), int(gaps.size())};
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("bench_board"));
    const QString folder = measure::clip_folder();
    const QString gif = make_gif(folder);
    QTemporaryDir copies;
    QList<board::Clip> clips;
    for (int i = 1; i <= TILES; ++i) {
        const QString path = copies.filePath(QStringLiteral("tile_%1.gif").arg(i));
        QFile::copy(gif, path);
        clips.append({path, QFileInfo(path).fileName(), QFileInfo(path).size(), QStringLiteral("720p · 12,5 fps · 3 s"), {}});
    }

    measure::out() << "platform " << QGuiApplication::platformName() << ", load " << measure::load_average()
                   << ", GIF " << QFileInfo(gif).size() / 1024 << " KB, 1280×720, 38 frames\n\n";

    // The ffmpeg tool decoding the 25 GIFs once, as a measure of one loop's decoding work.
    QElapsedTimer tool;
    tool.start();
    for (const board::Clip& clip : std::as_const(clips))
        measure::tool_ms({"-i", clip.path, "-f", "null", "-"});
    const double ffmpeg_loop = measure::ms(tool);

    app::MainWindow w;
    w.show();
    spin(500);
    const double rss_empty = rss_mb();
    const double idle = cpu_percent(2000);

    w.clips = clips;
    w.board->set_animated(true);
    w._open_board();
    spin(400);
    const double cpu_first = cpu_percent(3000);  // the first loop decodes every frame
    const double rss_first = rss_mb();
    const double cpu_steady = cpu_percent(5000);  // then the frames come from each tile's cache
    const double rss_steady = rss_mb();
    // What was measured, to look at.
    const QString shot = QDir(folder).filePath(QStringLiteral("board.png"));
    w.grab().save(shot);

    w.btn_side_tgl->click();  // the board alone in the column, for the slides below
    spin(400);
    const Ticks board_out = slide(w, w.btn_board_tgl);
    spin(200);
    const double cpu_hidden = cpu_percent(5000);
    const double rss_hidden = rss_mb();
    const Ticks board_in = slide(w, w.btn_board_tgl);
    spin(300);
    w.btn_side_tgl->click();
    spin(300);
    w.btn_board_tgl->click();
    spin(400);
    const Ticks side_out = slide(w, w.btn_side_tgl);
    spin(200);
    const Ticks side_in = slide(w, w.btn_side_tgl);

    measure::row({"board of 25 tiles (720p GIFs)", "CPU, % of one core", "resident memory, MB"});
    measure::row({"---", "---", "---"});
    measure::row({"window, empty board", measure::fixed(idle), measure::fixed(rss_empty)});
    measure::row({"animating, first 3 s (decoding)", measure::fixed(cpu_first), measure::fixed(rss_first)});
    measure::row({"animating, next 5 s (cached)", measure::fixed(cpu_steady), measure::fixed(rss_steady)});
    measure::row({"board hidden", measure::fixed(cpu_hidden), measure::fixed(rss_hidden)});
    measure::out() << "\nthe window while animating: " << shot << "\nffmpeg decoding the 25 GIFs once: " << measure::fixed(ffmpeg_loop, 0)
                   << " ms wall, including 25 tool start-ups\n\n";

    measure::row({"slide (220 ms)", "steps", "median step, ms", "worst step, ms", "median CPU per step, ms",
                  "worst CPU per step, ms"});
    measure::row({"---", "---", "---", "---", "---", "---"});
    const QList<std::pair<QString, Ticks>> slides{{"board (25 animating tiles) out", board_out},
                                                   {"board (25 animating tiles) in", board_in},
                                                   {"output controls out", side_out},
                                                   {"output controls in", side_in}};
    for (const auto& [name, ticks] : slides)
        measure::row({name, QString::number(ticks.frames), measure::fixed(ticks.median), measure::fixed(ticks.worst),
                      measure::fixed(ticks.cpu_median), measure::fixed(ticks.cpu_worst)});
    measure::out().flush();
    std::quick_exit(0);
}
