// What every benchmark needs: medians over runs, quiet runs of an FFmpeg tool, clips made once and kept,
// and a Markdown table to print the figures in.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>
#include <sys/resource.h>

namespace measure {

// Median wall time of each work over `runs` rounds, in milliseconds. The works take turns within a round,
// so a change in the machine's load weighs on all of them alike and their ratios hold.
inline std::vector<double> medians_ms(int runs, const std::vector<std::function<void()>>& works)
{
    std::vector<std::vector<double>> times(works.size());
    for (int i = 0; i < runs; ++i)
        for (std::size_t w = 0; w < works.size(); ++w) {
            QElapsedTimer timer;
            timer.start();
            works[w]();
            times[w].push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    std::vector<double> medians;
    for (std::vector<double>& series : times) {
        std::sort(series.begin(), series.end());
        medians.push_back(series[series.size() / 2]);
    }
    return medians;
}

inline double median_ms(int runs, const std::function<void()>& work)
{
    return medians_ms(runs, {work}).front();
}

// Runs `program` to its end; false (with its error output printed) when it fails.
inline bool run_tool(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                     QByteArray* err = nullptr)
{
    QProcess process;
    process.start(program, args);
    const bool ran = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                     process.exitCode() == 0;
    const QByteArray errors = process.readAllStandardError();
    if (!ran) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), errors.constData());
        return false;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = errors;
    return true;
}

inline QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Ends the benchmark with a message naming it.
[[noreturn]] inline void fail(const QString& what)
{
    out() << QCoreApplication::applicationName() << ": " << what << Qt::endl;
    std::exit(1);
}

// Runs the event loop until `done` holds or `timeout_ms` pass; false at the deadline.
inline bool spin_until(const std::function<bool()>& done, int timeout_ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Runs the event loop until `done` holds or `timeout_ms` pass, looking every millisecond and sleeping in the loop
// between, so that the processor goes to the work waited for and not to the waiting (spin_until keeps a core
// busy); false at the deadline.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 60000)
{
    if (done())
        return true;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    bool met = false;
    QObject::connect(&look, &QTimer::timeout, [&] {
        met = done();
        if (met || timer.elapsed() > timeout_ms)
            loop.quit();
    });
    look.start(1);
    loop.exec();
    return met;
}

// Runs the event loop for `ms`, waiting in it as an application does between events.
inline void spin_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

inline QString fixed(double value, int decimals = 1)
{
    return QString::number(value, 'f', decimals);
}

// Milliseconds of one quiet run of the ffmpeg tool with `args`; the benchmark ends when it fails.
inline double tool_ms(const QStringList& args)
{
    QElapsedTimer timer;
    timer.start();
    if (!run_tool(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args))
        fail(QStringLiteral("ffmpeg %1 failed").arg(args.join(QLatin1Char(' '))));
    return ms(timer);
}

// `name` in `folder`, made once from the lavfi `source` with the output options `codec` and kept.
inline QString make_clip(const QString& folder, const QString& name, const QString& source, const QStringList& codec)
{
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(folder);
    out() << "making " << name << " (once)…" << Qt::endl;
    const QString partial = path + QStringLiteral(".part.mp4");
    tool_ms(QStringList{"-f", "lavfi", "-i", source} + codec + QStringList{partial});
    if (!QFile::rename(partial, path))
        fail(QStringLiteral("cannot make %1").arg(name));
    return path;
}

// Where clips are kept between runs when no folder is given.
inline QString clip_folder()
{
    return QDir::tempPath() + QStringLiteral("/vellumo-bench");
}

// A 10-minute 1080p H.264 clip, key frames 10 s apart.
inline QString ten_minute_clip()
{
    return make_clip(clip_folder(), QStringLiteral("clip-10min-1080p.mp4"),
                     QStringLiteral("testsrc2=s=1920x1080:r=25:d=600"),
                     {"-c:v", "libx264", "-preset", "ultrafast", "-g", "250", "-b:v", "8M"});
}

// 21 s of 1920×1080 at 25 fps as delivered: key frames 10 s apart (frames 0, 250, 500), B-frames, a
// realistic 8–9 Mbit/s of detail and grain.
inline constexpr int LONG_GOP_FRAMES = 525;
inline QString long_gop_1080p(const QString& folder)
{
    return make_clip(folder, QStringLiteral("1080p25 long GOP.mp4"),
                     QStringLiteral("testsrc2=s=1920x1080:r=25,noise=alls=4:allf=t"),
                     {"-frames:v", QString::number(LONG_GOP_FRAMES), "-c:v", "libx264", "-preset", "veryfast", "-crf",
                      "20", "-pix_fmt", "yuv420p", "-g", "250", "-keyint_min", "250", "-sc_threshold", "0", "-bf",
                      "3"});
}

// One testsrc2 frame of `w` × `h` as packed RGB, the form decoded frames reach the grade in; also kept as raw
// video in `raw`. Null when the tool fails.
inline QImage testsrc_frame(const QString& raw, int w, int h)
{
    if (!run_tool(QStringLiteral("ffmpeg"),
                  {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("testsrc2=s=%1x%2").arg(w).arg(h),
                   "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", raw}))
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != w * h * 3)
        return {};
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), w, h, w * 3, QImage::Format_RGB888).copy();
}

// Milliseconds per frame of the ffmpeg tool running the filter chain `vf` over the raw frame of `testsrc_frame`
// repeated `frames` times; -1 when the tool fails.
inline double ffmpeg_filter_ms(const QString& raw, int w, int h, int frames, const QString& vf)
{
    QByteArray errors;
    if (!run_tool(QStringLiteral("ffmpeg"),
                  {"-nostdin", "-benchmark", "-stream_loop", QString::number(frames - 1), "-f", "rawvideo", "-pix_fmt",
                   "rgb24", "-s", QStringLiteral("%1x%2").arg(w).arg(h), "-i", raw, "-vf", vf, "-f", "null", "-"},
                  nullptr, &errors))
        return -1.0;
    const auto match = QRegularExpression(QStringLiteral("rtime=([0-9.]+)s")).match(QString::fromUtf8(errors));
    return match.hasMatch() ? match.captured(1).toDouble() * 1000.0 / frames : -1.0;
}

// The system's load, where it tells: figures taken on a busy machine run slow.
inline QString load_average()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// One row of a Markdown table.
inline void row(const QStringList& cells)
{
    out() << "| " << cells.join(QStringLiteral(" | ")) << " |" << Qt::endl;
}

namespace detail {

// Counts the timer events that reach `window` or one of its children, installed on the application.
class TimerCount : public QObject {
public:
    explicit TimerCount(QObject* window) : _window(window) {}
    int ours = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            for (QObject* object = watched; object; object = object->parent())
                if (object == _window) {
                    ++ours;
                    break;
                }
        return false;
    }

private:
    QObject* _window;
};

// Processor time the process used so far, user and system, in seconds.
inline double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

}  // namespace detail

// Prints the table row of what a window left alone costs over `ms` of a running event loop: timer events that reach
// it or its children, its timers still running, the process's processor share.
inline void idle_row(QObject* window, int ms)
{
    detail::TimerCount count(window);
    QCoreApplication::instance()->installEventFilter(&count);
    const double cpu = detail::cpu_seconds();
    spin_for(ms);
    const double used = detail::cpu_seconds() - cpu;
    QCoreApplication::instance()->removeEventFilter(&count);
    const QList<QTimer*> timers = window->findChildren<QTimer*>();
    const auto running = std::count_if(timers.begin(), timers.end(), [](const QTimer* timer) { return timer->isActive(); });
    row({QString::number(count.ours), QString::number(running), fixed(100.0 * used / (ms / 1000.0), 2) + " %"});
}

}  // namespace measure
