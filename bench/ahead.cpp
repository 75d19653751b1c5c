// The GIF built ahead, on the real window under the offscreen platform, 3 s of 1080p long-GOP H.264 at High and
// Medium: Copy after the cut rested 2 s and Copy at once after the last change, each from the press to the file
// reference on the clipboard, beside a plain Copy with the build ahead off; playback at 100 % while a build ahead
// is held, beside playback alone, an export that does not give way and a build cancelled instead, and Copy right
// after playback; and what an idle window with its GIF built costs. Run it whole under `taskset -c 0,1` for the
// two-core figures. It waits in the event loop, never spinning, so that the work it times has the processor.
#include "measure.h"

#include "core/base/processor_budget.h"
#include "core/export/export_thread.h"
#include "platform/clipboard.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "ui/main_window.h"
#include "ui/output/ahead_build.h"
#include "ui/output/size_prediction.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <sys/resource.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace measure;
using app::MainWindow;

namespace {

constexpr int RUNS = 3;
constexpr int IN_F = 50;
constexpr int OUT_F = 124;  // 75 frames: 3 s at 25 fps

void set_ahead(MainWindow& w, bool on)
{
    settings::set(QStringLiteral("prepare_ahead"), on);
    w.findChild<app::AheadBuild*>()->look();
}

// A change of the cut that makes a GIF of its own: the quality one step up or down.
void change(MainWindow& w)
{
    w._on_quality_slider(w.st.quality < 100 ? w.st.quality + 1 : w.st.quality - 1);
}

// Milliseconds from the Copy press to the file reference on the clipboard.
double copy_ms(MainWindow& w)
{
    clipboard::clear();
    QElapsedTimer timer;
    timer.start();
    w.copy_gif();
    if (!wait_until([&w] { return !w.export_thread && !clipboard::current_file().isEmpty(); }, 600000))
        fail(QStringLiteral("a copy did not end"));
    return ms(timer);
}

struct Copies {
    double plain = 0;       // the build ahead off
    double rested = 0;      // after a 2 s rest
    double at_once = 0;     // right after the last change
    int built = 0;          // of the rested runs, those whose GIF was whole at the press
    double ready = 0;       // from the last change until the GIF built ahead was whole
    double once_built = 0;  // Copy once it was
    double kept = 0;        // after a 2 s rest, the stretch's pictures kept from the build before
    int kept_built = 0;     // of those, the runs whose GIF was whole at the press
};

Copies copies(MainWindow& w, const char* preset)
{
    w._pick_preset(QLatin1String(preset));
    w.timeline->set_out(OUT_F);
    w.timeline->set_in(IN_F);
    w._sync_readout();
    std::vector<double> plain, rested, at_once, ready, once_built, kept;
    Copies result;
    for (int run = 0; run < RUNS; ++run) {
        set_ahead(w, false);
        change(w);
        plain.push_back(copy_ms(w));

        set_ahead(w, true);
        change(w);
        spin_for(2000);
        result.built += w._preview_fresh() ? 1 : 0;
        rested.push_back(copy_ms(w));

        change(w);
        at_once.push_back(copy_ms(w));

        change(w);
        QElapsedTimer since;
        since.start();
        if (!wait_until([&w] { return w._preview_fresh(); }, 600000))
            fail(QStringLiteral("the build ahead never ended"));
        ready.push_back(ms(since));
        once_built.push_back(copy_ms(w));

        // Only the quality changed: the build reads the pictures decoded for the one before.
        change(w);
        spin_for(2000);
        result.kept_built += w._preview_fresh() ? 1 : 0;
        kept.push_back(copy_ms(w));
    }
    result.kept = median(kept);
    result.ready = median(ready);
    result.once_built = median(once_built);
    result.plain = median(plain);
    result.rested = median(rested);
    result.at_once = median(at_once);
    return result;
}

struct Pacing {
    int shown = 0;
    double due = 0;
    double seconds = 0;
    double cpu = 0;  // processor seconds of the whole process

    Pacing& operator+=(const Pacing& more)
    {
        shown += more.shown;
        due += more.due;
        seconds += more.seconds;
        cpu += more.cpu;
        return *this;
    }
};

// Plays the cut at 100 % from IN for `total_ms` and counts the pictures the view gets; `at_start` runs as playback
// starts, `tick` every 50 ms beside it.
Pacing pace(MainWindow& w, int total_ms, const std::function<void()>& tick = [] {},
            const std::function<void()>& at_start = [] {})
{
    w.seek(IN_F);
    spin_for(500);
    Pacing pacing;
    qint64 last_key = w.video->raw().cacheKey();
    const QMetaObject::Connection watch = QObject::connect(w.play_timer, &QTimer::timeout, [&] {
        const qint64 key = w.video->raw().cacheKey();
        if (key != last_key)
            ++pacing.shown;
        last_key = key;
    });
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    QElapsedTimer clock;
    const double cpu = detail::cpu_seconds();
    clock.start();
    at_start();
    w.toggle_play();
    ticker.start();
    spin_for(total_ms);
    ticker.stop();
    pacing.seconds = ms(clock) / 1000.0;
    pacing.cpu = detail::cpu_seconds() - cpu;
    w._stop_playback();
    QObject::disconnect(watch);
    pacing.due = pacing.seconds * std::min(w._fps(), 1000.0 / w._play_interval());
    return pacing;
}

// An export of the window's cut in the background class, started anew whenever one ends: a build ahead that
// does not give way to playback, as it ran before it did.
class Beside {
public:
    explicit Beside(MainWindow& w) : _w(w) {}
    ~Beside()
    {
        if (_worker)
            _worker->cut_loose();
    }

    void keep_running()
    {
        if (_worker)
            return;
        _worker = std::make_shared<ExportThread>(_w.cut().job(), _dir.filePath(QStringLiteral("beside.gif")));
        _worker->set_background(true);
        QObject::connect(_worker->sig(), &ExportSignals::done, [this] { _worker.reset(); });
        _worker->start();
    }

private:
    MainWindow& _w;
    QTemporaryDir _dir;
    std::shared_ptr<ExportThread> _worker;
};

// A build ahead of a changed cut that has made some way: its progress so far.
struct Started {
    std::shared_ptr<ExportThread> worker;
    std::shared_ptr<int> percent = std::make_shared<int>(0);
};

Started start_build(MainWindow& w)
{
    set_ahead(w, true);
    change(w);
    if (!wait_until([&w] { return w.findChild<app::AheadBuild*>()->running() != nullptr; }, 60000))
        fail(QStringLiteral("no build ahead started"));
    Started started{w.findChild<app::AheadBuild*>()->running()};
    QObject::connect(started.worker->sig(), &ExportSignals::progress, [percent = started.percent](int p) { *percent = p; });
    spin_for(300);
    return started;
}

void playback(MainWindow& w)
{
    w._pick_preset(QStringLiteral("fhd"));
    w.timeline->set_out(OUT_F);
    w.timeline->set_in(IN_F);
    w._set_speed(1.0);
    w._set_loop(true);
    Pacing alone, held, beside, cancelled;
    std::vector<double> copy_held, copy_cancelled;
    QStringList held_progress;
    for (int run = 0; run < RUNS; ++run) {
        set_ahead(w, false);
        alone += pace(w, 6000);

        // Held while playback runs, then taken over by a Copy right after.
        const Started build = start_build(w);
        int at_play = 0;
        held += pace(w, 6000, [] {}, [&] { at_play = *build.percent; });
        held_progress << QStringLiteral("%1 → %2 %").arg(at_play).arg(*build.percent);
        copy_held.push_back(copy_ms(w));

        set_ahead(w, false);
        {
            Beside other(w);
            other.keep_running();
            beside += pace(w, 6000, [&other] { other.keep_running(); });
        }

        // The other way to give way: cancelled when playback starts, so a Copy right after encodes afresh.
        start_build(w);
        cancelled += pace(w, 6000, [] {}, [&w] { w.findChild<app::AheadBuild*>()->stop(); });
        copy_cancelled.push_back(copy_ms(w));
    }

    out() << "\n### Playback at 100 % (the view decoding the 1080p source), High, " << RUNS
          << " rounds of 6 s taking turns\n\n";
    row({"while", "seconds", "pictures shown", "pictures due", "shown ÷ due", "CPU of the process"});
    row({"---", "---:", "---:", "---:", "---:", "---:"});
    const auto report = [](const QString& what, const Pacing& p) {
        row({what, fixed(p.seconds, 1), QString::number(p.shown), fixed(p.due, 0), fixed(100.0 * p.shown / p.due, 1) + " %",
             fixed(100.0 * p.cpu / p.seconds, 0) + " %"});
    };
    report(QStringLiteral("nothing else"), alone);
    report(QStringLiteral("a build ahead held (its progress at the start → at the end: %1)").arg(held_progress.join(QStringLiteral(", "))),
           held);
    report(QStringLiteral("an export in the background class beside it, not held"), beside);
    report(QStringLiteral("a build ahead cancelled as playback starts"), cancelled);

    out() << "\n### Copy right after playback stops, High, median of " << RUNS << "\n\n";
    row({"the build ahead during playback", "press to clipboard offer (ms)"});
    row({"---", "---:"});
    row({QStringLiteral("held, then taken over"), fixed(median(copy_held), 0)});
    row({QStringLiteral("cancelled, so the Copy encodes afresh"), fixed(median(copy_cancelled), 0)});
}

void idle(MainWindow& w)
{
    out() << "\n### An idle window with its GIF built, 5 s\n\n";
    row({"timer events on the window and its children", "timers running", "CPU of the process"});
    row({"---", "---:", "---:"});
    set_ahead(w, true);
    change(w);
    if (!wait_until([&w] { return w._preview_fresh(); }, 600000))
        fail(QStringLiteral("the build ahead never ended"));
    // Settled: the pump given up, the readout's sample build (in the background class too) ended.
    wait_until([&w] { return !w.pump_timer->isActive() && !w.findChild<app::SizePrediction*>()->sampling(); }, 60000);
    idle_row(&w, 5000);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of its own: the settings change and the cache fills.
    const QTemporaryDir home;
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(name, QFile::encodeName(home.filePath(QString::fromLatin1(name))));
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication application(argc, argv);
    av_log_set_level(AV_LOG_FATAL);
    i18n::set_lang(QStringLiteral("en"));
    settings::ensure_dirs();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : clip_folder();
    const QString clip = long_gop_1080p(folder);

    MainWindow w;
    w.show();
    w.load(clip);
    w._stop_proxy();  // the view decodes the source itself: the heavier case
    spin_for(500);
    out() << "cores usable " << budget::usable_cores() << ", load average " << load_average() << "\n\n";

    out() << "### Copy of 3 s of 1080p (frames " << IN_F << "–" << OUT_F << "), press to clipboard offer, median of "
          << RUNS << "\n\n";
    row({"preset", "plain Copy, ahead off (ms)", "after a 2 s rest (ms)", "GIF whole at the press", "at once after a change (ms)",
         "at once ÷ plain", "change to GIF built ahead (ms)", "Copy once built (ms)",
         "after a 2 s rest, pictures kept (ms)", "GIF whole at the press"});
    row({"---", "---:", "---:", "---:", "---:", "---:", "---:", "---:", "---:", "---:"});
    for (const char* preset : {"fhd", "hd"}) {
        const Copies c = copies(w, preset);
        row({QLatin1String(preset), fixed(c.plain, 0), fixed(c.rested, 1), QStringLiteral("%1 of %2").arg(c.built).arg(RUNS),
             fixed(c.at_once, 0), fixed(c.at_once / c.plain, 2), fixed(c.ready, 0), fixed(c.once_built, 1),
             fixed(c.kept, 1), QStringLiteral("%1 of %2").arg(c.kept_built).arg(RUNS)});
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out() << "\npeak resident memory of the process so far " << fixed(usage.ru_maxrss / 1024.0, 0) << " MB\n";
    playback(w);
    idle(w);
    out() << "\nload average at the end " << load_average() << Qt::endl;
    std::_Exit(0);  // workers are never joined; nothing is left to save
}
