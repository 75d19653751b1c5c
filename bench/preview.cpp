// The preview's background workers beside the ffmpeg tool doing the same jobs, in one run: the proxy
// build, exact seeks on the proxy against the source, timeline thumbnails, and the reverse cache's
// build time and peak memory. Prints a Markdown table.
//
//   bench_preview [folder]   the 21 s clip and its proxy are kept in `folder` (a temporary one when not
//                            given); the 10-minute clip is kept in $TMPDIR/vellumo-bench
//   bench_preview --thumbs   the thumbnail rows alone
#include "core/av/av.h"
#include "core/av/media.h"
#include "core/base/processor_budget.h"
#include "core/preview/proxy.h"
#include "core/preview/reverse.h"
#include "core/preview/thumbs.h"
#include "engine_measure.h"

#include <QTemporaryDir>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace measure;

constexpr double RATE = 25.0;
constexpr int RUNS = 3;
constexpr int SEEK_REPEATS = 5;
constexpr int THUMBS = 20;
constexpr int THUMB_HEIGHT = 62;
constexpr double TEN_MINUTES = 600.0;
const QSize VIEW{960, 540};

// Flags of the child runs that measure memory in a process of their own.
const QString OURS_MEMORY = QStringLiteral("--reverse-memory");
const QString TOOL_MEMORY = QStringLiteral("--tool-memory");
// Flag of a run of the thumbnail rows alone.
const QString THUMBS_ONLY = QStringLiteral("--thumbs");

// A worker has ended: polls its running flag, handling the events its carrier posts meanwhile.
template <typename Worker>
void wait_until_done(const Worker& worker)
{
    while (worker.running()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCoreApplication::processEvents();
}

// A table titled `title` with the columns `names`, the first one left-aligned, the others right-aligned.
void table(const QString& title, const QStringList& names)
{
    out() << "\n### " << title << "\n\n";
    row(names);
    QStringList rule{QStringLiteral("---")};
    for (qsizetype i = 1; i < names.size(); ++i)
        rule << QStringLiteral("---:");
    row(rule);
}

const QStringList AGAINST_TOOL{"measure", "Vellumo", "ffmpeg", "ratio", "target"};

QString ratio(double ours, double theirs)
{
    return fixed(ours / theirs, 2);
}

// Kilobytes from a "Name:   1234 kB" line of /proc/self/status.
long status_kb(const char* name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read /proc/self/status"));
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(static_cast<qsizetype>(qstrlen(name))).trimmed().split(' ').first().toLong();
    }
    fail(QStringLiteral("no %1 in /proc/self/status").arg(QString::fromLatin1(name)));
}

// The proxy: our build against the tool's transcode to the same size, rate and options, taking turns.
QString proxy_rows(const QString& clip, const QString& folder)
{
    const QString proxy = proxy::path_for(clip, folder);
    const QString tool_out = QDir(folder).filePath(QStringLiteral("ffmpeg proxy.mov"));
    const QString threads = QString::number(budget::worker_threads());
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int run = 0; run < RUNS; ++run) {
        QFile::remove(proxy);
        ProxyBuilder builder(clip, proxy, LONG_GOP_FRAMES);
        QElapsedTimer timer;
        timer.start();
        builder.start();
        wait_until_done(builder);
        ours.push_back(ms(timer));
        if (media::probe_pts(proxy).size() != static_cast<size_t>(LONG_GOP_FRAMES))
            fail(QStringLiteral("the proxy does not have one frame per source frame"));

        theirs.push_back(tool_ms({"-threads", threads, "-i", clip, "-vf", "scale=960:540", "-c:v", "libx264", "-g", "1",
                                  "-crf", "20", "-preset", "veryfast", "-threads", threads, "-pix_fmt", "yuv420p",
                                  "-f", "mov", tool_out}));
    }
    const double a = median(ours);
    const double b = median(theirs);
    const double seconds = LONG_GOP_FRAMES / RATE;
    row({QStringLiteral("proxy build, 1920×1080 → 960×540, %1 threads, ms (median of %2)").arg(threads).arg(RUNS),
         fixed(a, 0), fixed(b, 0), ratio(a, b), QStringLiteral("≤ 1.1")});
    row({QStringLiteral("proxy build, real-time factor (clip seconds per second of build)"),
         fixed(seconds / (a / 1000), 2) + QStringLiteral("×"), fixed(seconds / (b / 1000), 2) + QStringLiteral("×"),
         QStringLiteral("—"), QStringLiteral("report")});
    return proxy;
}

// Exact seeks of the playback engine on the source and on its proxy, at the same frames, taking turns.
void seek_rows(const QString& clip, const QString& proxy)
{
    const auto on_source = started_engine(clip, media::probe_pts(clip), RATE, VIEW);
    const auto on_proxy = started_engine(proxy, media::probe_pts(proxy), RATE, VIEW);
    for (const double after : {0.5, 5.0, 9.9}) {
        const auto index = static_cast<std::int64_t>((10.0 + after) * RATE);  // after the key frame at 10 s
        std::vector<double> source_ms;
        std::vector<double> proxy_ms;
        for (int i = 0; i < SEEK_REPEATS; ++i) {
            engine_seek_ms(*on_source, 0);
            source_ms.push_back(engine_seek_ms(*on_source, index));
            engine_seek_ms(*on_proxy, 0);
            proxy_ms.push_back(engine_seek_ms(*on_proxy, index));
        }
        const double a = median(proxy_ms);
        const double b = median(source_ms);
        row({QStringLiteral("exact seek, key frame + %1 s (frame %2), ms").arg(after).arg(index), fixed(a, 2),
             fixed(b, 1), fixed(b / a, 1) + QStringLiteral("×")});
    }
}

// Twenty tiles across ten minutes, one in each key frame's stretch.
std::vector<ThumbJob> spread_jobs(double fps)
{
    std::vector<ThumbJob> jobs;
    for (int i = 0; i < THUMBS; ++i)
        jobs.push_back({i, static_cast<std::int64_t>((i + 0.5) * TEN_MINUTES / THUMBS * fps)});
    return jobs;
}

// Twenty tiles of a timeline zoomed in on the 10 s between two key frames (frames 250 … 499), asked from
// the middle of the view outwards as the timeline does.
std::vector<ThumbJob> zoomed_jobs()
{
    constexpr double FIRST = 250;
    constexpr double STEP = 250.0 / THUMBS;
    std::vector<ThumbJob> jobs;
    for (int i = 0; i < THUMBS; ++i)
        jobs.push_back({i, static_cast<std::int64_t>(FIRST + (i + 0.5) * STEP)});
    std::stable_sort(jobs.begin(), jobs.end(), [](const ThumbJob& a, const ThumbJob& b) {
        return std::abs(a.tile + 0.5 - THUMBS / 2.0) < std::abs(b.tile + 0.5 - THUMBS / 2.0);
    });
    return jobs;
}

// `jobs` on the 10-minute clip: our worker against one seek-and-decode of the tool per picture.
void thumb_rows(const QString& clip, const std::vector<ThumbJob>& jobs, const QString& what)
{
    const media::PtsTable pts = media::probe_pts(clip);
    const double fps = media::probe(clip).fps;

    std::vector<double> ours;
    std::vector<double> accurate;  // the tool decodes on to the exact time, as the worker does
    std::vector<double> key_only;  // the tool stops at the key frame: the least a seek costs
    double accurate_total = 0;
    for (int run = 0; run < RUNS; ++run) {
        ThumbThread worker(clip, pts, fps, THUMB_HEIGHT, jobs);
        int pictures = 0;
        QObject::connect(worker.sig(), &ThumbSignals::ready, [&pictures](int, const QImage&) { ++pictures; });
        QElapsedTimer timer;
        timer.start();
        worker.start();
        wait_until_done(worker);
        ours.push_back(ms(timer));
        if (pictures != static_cast<int>(jobs.size()))
            fail(QStringLiteral("%1 thumbnails of %2").arg(pictures).arg(jobs.size()));
    }
    const QStringList picture{"-frames:v", "1", "-vf", "scale=110:62", "-f", "null", "-"};
    for (const ThumbJob& job : jobs) {
        const QString at = QString::number(static_cast<double>(job.frame) / fps);
        accurate.push_back(tool_ms(QStringList{"-ss", at, "-i", clip} + picture));
        accurate_total += accurate.back();
        key_only.push_back(tool_ms(QStringList{"-noaccurate_seek", "-ss", at, "-i", clip} + picture));
    }
    const double wall = median(ours);
    const double each = wall / static_cast<double>(jobs.size());
    row({QStringLiteral("%1, wall ms (ffmpeg: 20 runs one after another)").arg(what), fixed(wall, 0),
         fixed(accurate_total, 0), ratio(wall, accurate_total), QStringLiteral("report")});
    row({QStringLiteral("time per thumbnail, ms (ffmpeg: `-ss T -i clip -frames:v 1`, median)"), fixed(each),
         fixed(median(accurate)), ratio(each, median(accurate)), QStringLiteral("report")});
    row({QStringLiteral("time per thumbnail, ms (ffmpeg as above with `-noaccurate_seek`: the key frame only)"),
         fixed(each), fixed(median(key_only)), ratio(each, median(key_only)), QStringLiteral("report")});
}

// The tiles of a timeline showing the whole 10-minute clip, and of one zoomed in on a key frame interval.
void thumb_rows(const QString& ten_minutes)
{
    thumb_rows(ten_minutes, spread_jobs(media::probe(ten_minutes).fps), QStringLiteral("20 thumbnails over a 10-minute 1080p clip"));
    thumb_rows(ten_minutes, zoomed_jobs(),
               QStringLiteral("20 thumbnails zoomed in on one 10 s key frame interval, from the middle out"));
}

// A hundred frames at 960×540 from ten seconds into the long-GOP clip (two seconds after a key frame).
void reverse_time_rows(const QString& clip)
{
    const media::PtsTable pts = media::probe_pts(clip);
    constexpr std::int64_t FIRST = 300;
    constexpr std::int64_t LAST = 399;
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int run = 0; run < RUNS; ++run) {
        ReverseCache cache(clip, pts, RATE, FIRST, LAST, VIEW.width(), VIEW.height());
        QElapsedTimer timer;
        timer.start();
        cache.start();
        wait_until_done(cache);
        ours.push_back(ms(timer));
        if (cache.count() != LAST - FIRST + 1 || cache.frames(0).size() != VIEW)
            fail(QStringLiteral("the reverse cache holds %1 pictures").arg(cache.count()));

        theirs.push_back(tool_ms({"-ss", QString::number(FIRST / RATE), "-i", clip, "-frames:v", "100", "-vf",
                                  "scale=960:540,format=rgb24", "-f", "null", "-"}));
    }
    const double a = median(ours);
    const double b = median(theirs);
    row({QStringLiteral("reverse cache, 100 frames at 960×540 from 1080p, ms (median of %1)").arg(RUNS), fixed(a, 0),
         fixed(b, 0), ratio(a, b), QStringLiteral("report")});
}

// One line from a child run of this program.
QStringList child_run(const QStringList& args)
{
    QByteArray output;
    if (!run_tool(QCoreApplication::applicationFilePath(), args, &output))
        fail(QStringLiteral("the child run %1 failed").arg(args.join(QLatin1Char(' '))));
    return QString::fromLatin1(output).trimmed().split(QLatin1Char(' '));
}

// The reverse cache of a 3000-frame range, and the tool's reverse filter over the frames it keeps, each
// measured in a fresh process so that nothing else this run did weighs on the figures.
void reverse_memory_rows(const QString& clip)
{
    constexpr std::int64_t FIRST = 6000;
    constexpr std::int64_t LAST = 8999;
    const QStringList ours = child_run({OURS_MEMORY, clip, QString::number(FIRST), QString::number(LAST)});
    if (ours.size() != 5)
        fail(QStringLiteral("unexpected child output: %1").arg(ours.join(QLatin1Char(' '))));
    const double grown_mib = ours[1].toDouble() / 1024 - ours[0].toDouble() / 1024;
    const ReverseCache::Plan plan = ReverseCache::plan(1920, 1080, LAST - FIRST + 1);
    const QString size = QStringLiteral("%1x%2").arg(plan.width).arg(plan.height);

    const QStringList tool = child_run({TOOL_MEMORY, "-ss", QString::number(static_cast<double>(LAST - plan.keep + 1) / RATE),
                                        "-i", clip, "-frames:v", QString::number(plan.keep), "-vf",
                                        QStringLiteral("scale=%1,format=rgb24,reverse").arg(size), "-f", "null", "-"});
    const double budget_mib = static_cast<double>(ReverseCache::BUDGET) / (1 << 20);
    row({QStringLiteral("3000 frames asked at 1920×1080: %1 kept at %2, pictures %3 MiB; build %4 ms")
             .arg(ours[2], size, fixed(ours[3].toDouble() / (1 << 20), 0), ours[4]),
         fixed(grown_mib, 0), fixed(tool[0].toDouble() / 1024, 0), fixed(budget_mib, 0),
         fixed(grown_mib - budget_mib, 0)});
}

// Child run: builds the reverse cache of first … last at 1920×1080 and prints the resident size before
// the build, its peak during the build (kB), the pictures held, the picture bytes and the wall time.
int measure_our_memory(const QString& clip, std::int64_t first, std::int64_t last)
{
    const media::PtsTable pts = media::probe_pts(clip);
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        fail(QStringLiteral("cannot reset the peak resident size"));
    reset.close();
    const long before = status_kb("VmRSS:");
    ReverseCache cache(clip, pts, RATE, first, last, 1920, 1080);
    QElapsedTimer timer;
    timer.start();
    cache.start();
    wait_until_done(cache);
    const double wall = ms(timer);
    const qint64 bytes = cache.count() * cache.width() * cache.height() * 3;
    out() << before << ' ' << status_kb("VmHWM:") << ' ' << cache.count() << ' ' << bytes << ' ' << fixed(wall, 0)
          << Qt::endl;
    return 0;
}

// Child run: the ffmpeg tool with `args`; prints its peak resident size in kB.
int measure_tool_memory(const QStringList& args)
{
    tool_ms(args);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    out() << usage.ru_maxrss << Qt::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == OURS_MEMORY)
        return measure_our_memory(args[1], args[2].toLongLong(), args[3].toLongLong());
    if (!args.isEmpty() && args[0] == TOOL_MEMORY)
        return measure_tool_memory(args.mid(1));

    if (!args.isEmpty() && args[0] == THUMBS_ONLY) {
        const QString ten_minutes = ten_minute_clip();
        table(QStringLiteral("Thumbnails beside the ffmpeg tool"), AGAINST_TOOL);
        thumb_rows(ten_minutes);
        return 0;
    }

    QTemporaryDir temporary;
    const QString folder = args.isEmpty() ? temporary.path() : args[0];
    out() << "## Preview workers (" << std::thread::hardware_concurrency() << " hardware threads, load average "
          << load_average() << ")\n";
    const QString clip = long_gop_1080p(folder);
    const QString ten_minutes = ten_minute_clip();
    table(QStringLiteral("Proxy build, thumbnails and reverse cache beside the ffmpeg tool"), AGAINST_TOOL);
    const QString proxy = proxy_rows(clip, folder);
    thumb_rows(ten_minutes);
    reverse_time_rows(clip);
    table(QStringLiteral("Exact seeks of the playback engine at 960×540, median of %1").arg(SEEK_REPEATS),
          {"measure", "on the proxy", "on the source", "speed-up"});
    seek_rows(clip, proxy);
    table(QStringLiteral("Reverse cache memory, each in a process of its own"),
          {"measure", "Vellumo: peak resident growth, MiB", "ffmpeg `reverse`: peak resident, MiB", "BUDGET, MiB",
           "over budget, MiB"});
    reverse_memory_rows(ten_minutes);
    out() << "\nLoad average at the end: " << load_average() << Qt::endl;
    return 0;
}
