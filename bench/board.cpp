// What the clip board costs: a full board of 25 tiles of 720p GIFs in the real window, its resident memory and
// processor time while it animates (its first loop, then from the cached frames), while it is hidden and once it
// is opened again, beside the ffmpeg tool decoding the same 25 GIFs once; and the frame times of the column
// slides, with and without the animating board in the sliding column.
#include "core/export/export_thread.h"
#include "measure.h"
#include "presentation/theme.h"
#include "ui/board/clip_tile.h"
#include "ui/board/drag_thumb.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QImageReader>
#include <QMovie>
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

// The longest time the event loop went without turning over `ms` of running it.
double worst_stall(int ms)
{
    QElapsedTimer clock;
    clock.start();
    double last = 0;
    double worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = measure::ms(clock);
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start();
    spin(ms);
    return std::max(worst, measure::ms(clock) - last);
}

struct Ticks {
    double first = 0;  // from the press to the slide's first step
    double median = 0;
    double worst = 0;
    double cpu_median = 0;  // the interface thread's processor time per step
    double cpu_worst = 0;
    int frames = 0;
    double after = 0;  // the longest stall of the event loop in the half second after the slide
};

// Toggles one tier and records the time from the press to the slide's first step and between its steps until
// it ends, then the event loop's longest stall in the half second after it.
Ticks slide(app::MainWindow& w, QToolButton* toggle)
{
    std::vector<double> gaps;
    std::vector<double> cpu;
    QElapsedTimer clock;
    clock.start();
    double cpu_last = thread_cpu_ms();
    toggle->click();
    if (!w._truot_may)
        measure::fail(QStringLiteral("the toggle started no slide"));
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
    Ticks ticks;
    ticks.after = worst_stall(500);
    ticks.frames = int(gaps.size());
    ticks.first = gaps.front();
    const std::vector<double> steps(gaps.begin() + 1, gaps.end());
    const std::vector<double> step_cpu(cpu.begin() + 1, cpu.end());
    if (!steps.empty()) {
        ticks.median = measure::median(steps);
        ticks.worst = *std::max_element(steps.begin(), steps.end());
        ticks.cpu_median = measure::median(step_cpu);
        ticks.cpu_worst = *std::max_element(step_cpu.begin(), step_cpu.end());
    }
    return ticks;
}

QList<QMovie*> movies(const app::MainWindow& w)
{
    QList<QMovie*> found;
    for (const board::ClipTile* tile : w.board->tiles())
        found.append(tile->thumb()->movie());
    return found;
}

struct Loop {
    double ms = 0;     // wall time
    double stall = 0;  // the longest the event loop went without turning over
};

// Runs the event loop until every tile has shown all its `frames` once.
Loop first_loop(const app::MainWindow& w, int frames)
{
    QElapsedTimer clock;
    clock.start();
    double last = 0;
    double stall = 0;
    int pending = int(w.board->tiles().size());
    QList<QMetaObject::Connection> watching;
    for (QMovie* movie : movies(w))
        watching.append(QObject::connect(movie, &QMovie::frameChanged, [&pending, frames](int frame) {
            if (frame == frames - 1)
                --pending;
        }));
    const bool played = measure::spin_until([&] {
        const double now = measure::ms(clock);
        stall = std::max(stall, now - last);
        last = now;
        return pending <= 0;
    });
    if (!played)
        measure::fail(QStringLiteral("the tiles did not play their first loop in a minute"));
    for (const QMetaObject::Connection& connection : std::as_const(watching))
        QObject::disconnect(connection);
    return {measure::ms(clock), stall};
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("bench_board"));
    app.setStyleSheet(theme::QSS());  // styled as the program is: the style sheet is part of what a frame costs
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
    const int frames = QImageReader(gif).imageCount();
    const double cpu_opened = cpu_s();
    w._open_board();
    // The first loop reads and scales every frame, on the interface thread as every animation player does.
    const Loop first = first_loop(w, frames);
    const double cpu_first = 100.0 * (cpu_s() - cpu_opened) / (first.ms / 1e3);
    const double rss_first = rss_mb();
    const double cpu_steady = cpu_percent(5000);  // then the frames come from each tile's cache
    const double rss_steady = rss_mb();
    // What was measured, to look at.
    const QString shot = QDir(folder).filePath(QStringLiteral("board.png"));
    w.grab().save(shot);

    w.btn_side_tgl->click();  // the board alone in the column, for the slides below
    spin(400);
    const QList<QMovie*> playing = movies(w);
    const Ticks board_out = slide(w, w.btn_board_tgl);
    spin(200);
    const double cpu_hidden = cpu_percent(5000);
    const double rss_hidden = rss_mb();
    const Ticks board_in = slide(w, w.btn_board_tgl);
    const bool kept = movies(w) == playing;
    const double cpu_back = cpu_percent(3000);  // from the frames kept while it was hidden
    const double rss_back = rss_mb();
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
    measure::row({QStringLiteral("animating, first loop (reading every frame, %1 s)").arg(measure::fixed(first.ms / 1e3)),
                  measure::fixed(cpu_first), measure::fixed(rss_first)});
    measure::row({"animating, next 5 s (cached)", measure::fixed(cpu_steady), measure::fixed(rss_steady)});
    measure::row({"board hidden", measure::fixed(cpu_hidden), measure::fixed(rss_hidden)});
    measure::row({"animating, 3 s after opening it again", measure::fixed(cpu_back), measure::fixed(rss_back)});
    measure::out() << "\nlongest stall of the event loop during the first loop: " << measure::fixed(first.stall)
                   << " ms\nreopened, the tiles " << (kept ? "kept" : "lost") << " the frames they had read\n"
                   << "the window while animating: " << shot << "\nffmpeg decoding the 25 GIFs once: "
                   << measure::fixed(ffmpeg_loop, 0) << " ms wall, including 25 tool start-ups\n\n";

    measure::row({"slide (220 ms)", "steps", "press to first step, ms", "median step, ms", "worst step, ms",
                  "median CPU per step, ms", "worst CPU per step, ms", "worst stall in the 0.5 s after, ms"});
    measure::row({"---", "---", "---", "---", "---", "---", "---", "---"});
    const QList<std::pair<QString, Ticks>> slides{{"board (25 animating tiles) out", board_out},
                                                   {"board (25 animating tiles) in", board_in},
                                                   {"output controls out", side_out},
                                                   {"output controls in", side_in}};
    for (const auto& [name, ticks] : slides)
        measure::row({name, QString::number(ticks.frames), measure::fixed(ticks.first), measure::fixed(ticks.median),
                      measure::fixed(ticks.worst), measure::fixed(ticks.cpu_median), measure::fixed(ticks.cpu_worst),
                      measure::fixed(ticks.after)});
    measure::out().flush();
    std::quick_exit(0);
}
