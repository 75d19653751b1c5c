// What the user waits for at the foot of the output column, on the real window under the offscreen platform: Copy
// of a 3 s 1080p stretch from the press to the clipboard offer beside `vellumo --export` of the same stretch,
// Export right after Copy, Cancel at every moment of a build, and the size estimate against the real size.
#include "core/export/export_thread.h"
#include "measure.h"
#include "platform/clipboard.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "ui/main_window.h"
#include "ui/widgets/key_button.h"
#include "ui/widgets/the_dang_chay.h"
#include "ui/widgets/timeline.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>

namespace {

// Drives a real main window by clicking its buttons and calling its slots, and prints the timings
// as Markdown tables. The flows share one window and follow each other in a fixed order: the
// copies end on the sd preset, the exports start from the state the last copy left, and the cancel
// runs then change preset, frame rate, direction and range. Waiting is done by polling conditions
// while events are pumped on the main thread, since the window can only progress there. The
// closing estimate table bypasses the window and runs export jobs directly.
constexpr int RUNS = 3;

bool idle(const app::MainWindow& w)
{
    return !w.export_thread && !w.pill->isVisible();
}

void wait_until(const std::function<bool()>& done, int limit_ms = 600000)
{
    QElapsedTimer timer;
    timer.start();
    // Without a wait flag processEvents returns as soon as nothing is pending, so this spins and
    // notices the end with little delay; the 5 caps one round in milliseconds.
    while (!done() && timer.elapsed() < limit_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The condition is asked again rather than the clock, so a build that finished in the very
    // last round still counts as done.
    if (!done())
        measure::fail(QStringLiteral("a build did not end"));
}

// Milliseconds from the Copy press to the file reference on the clipboard, encoding anew.
double copy_ms(app::MainWindow& w)
{
    // Both resets matter: a kept result would skip the encoding, and a file offered by the
    // previous run would satisfy the wait below at once.
    w._invalidate_preview();
    clipboard::clear();
    QElapsedTimer timer;
    timer.start();
    w.btn_copy->click();
    wait_until([&w] { return idle(w) && !clipboard::current_file().isEmpty(); });
    return measure::ms(timer);
}

// Start 2 s and duration 3 s name the same stretch as frames 50 to 124 at 25 fps: 50 / 25 = 2, and
// 75 frames / 25 = 3.
double tool_export_ms(const QString& binary, const QString& clip, const QString& gif, const QString& preset)
{
    QElapsedTimer timer;
    timer.start();
    if (!measure::run_tool(binary, {QStringLiteral("--export"), clip, QStringLiteral("-o"), gif, QStringLiteral("--start"),
                                    QStringLiteral("2"), QStringLiteral("--duration"), QStringLiteral("3"),
                                    QStringLiteral("--preset"), preset}))
        measure::fail(QStringLiteral("vellumo --export failed"));
    return measure::ms(timer);
}

// Milliseconds from accepting the save dialog to the exported file in place.
double export_after_copy_ms(app::MainWindow& w, const QString& path)
{
    // A file left by the previous round would make the existence check at the end true before the
    // new export had written anything.
    QFile::remove(path);
    QElapsedTimer timer;
    QTimer poll;
    poll.setInterval(5);
    // The save dialog runs its own event loop inside export_gif(), so only a timer set up
    // beforehand can fill it in. The elapsed timer is invalid until started, which doubles as the
    // flag that the dialog has been answered and keeps later ticks from accepting it twice.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || timer.isValid())
            return;
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        timer.start();
        // Queued, so the dialog closes after this handler has returned. The cast is needed because
        // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's version still runs.
        QMetaObject::invokeMethod(static_cast<QDialog*>(dialog), &QDialog::accept, Qt::QueuedConnection);
    });
    poll.start();
    w.export_gif();
    wait_until([&] { return idle(w) && QFileInfo::exists(path); });
    return measure::ms(timer);
}

// Both figures count from the same press, so wind_down includes press_to_idle.
struct CancelTimes {
    double press_to_idle;  // the window
    double wind_down;      // the worker cut loose, until its thread ended
};

// Starts a copy and presses Cancel once the build reaches `percent`, `extra_ms` later.
CancelTimes cancel_at(app::MainWindow& w, int percent, int extra_ms)
{
    w._invalidate_preview();
    w.btn_copy->click();
    // The second condition ends the wait when the build finishes before reaching the percentage,
    // which the next check reports as a failure.
    wait_until([&] { return w._pill_pct >= percent || !w.export_thread; });
    if (!w.export_thread)
        measure::fail(QStringLiteral("the build ended before the cancel"));
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < extra_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // A weak reference observes the worker without keeping it alive; a shared one held here would
    // stop the wait for its end from ever succeeding.
    const std::weak_ptr<ExportThread> worker = w.export_thread;
    QElapsedTimer timer;
    timer.start();
    // The button that started the build cancels it while it runs. One round of events is all the
    // window gets to become idle again.
    w.btn_copy->click();
    QCoreApplication::processEvents();
    if (!idle(w))
        measure::fail(QStringLiteral("Cancel left the window busy"));
    const double press = measure::ms(timer);
    // Drops the references held in this container, so that the worker can expire once its last
    // owner lets go.
    w._bo_lai.clear();
    wait_until([&worker] { return worker.expired(); });
    return {press, measure::ms(timer)};
}

}  // namespace

int main(int argc, char** argv)
{
    // A home of its own: the flows remember folders in the settings.
    const QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication qapp(argc, argv);
    i18n::set_lang(QStringLiteral("en"));
    settings::set(QStringLiteral("prepare_ahead"), false);  // every Copy here encodes anew; bench_ahead measures that
    const QString binary = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/entry/vellumo");
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : measure::clip_folder();
    const QString clip = measure::long_gop_1080p(folder);
    const QTemporaryDir out;

    app::MainWindow w;
    w.show();
    w.load(clip);
    measure::out() << "load average " << measure::load_average() << "\n\n";

    measure::out() << "Copy of 3 s of 1080p (frames 50–124), press to clipboard offer, median of " << RUNS << ":\n\n";
    measure::row({"preset", "Copy (ms)", "vellumo --export (ms)", "ratio"});
    measure::row({"---", "---:", "---:", "---:"});
    for (const char* key : {"fhd", "hd", "sd"}) {
        w._pick_preset(QLatin1String(key));
        w.timeline->set_out(124);
        w.timeline->set_in(50);
        const QString gif = out.filePath(QStringLiteral("tool.gif"));
        const std::vector<double> times = measure::medians_ms(
            RUNS, {[&] { copy_ms(w); }, [&] { tool_export_ms(binary, clip, gif, QLatin1String(key)); }});
        measure::row({key, measure::fixed(times[0], 0), measure::fixed(times[1], 0), measure::fixed(times[0] / times[1], 3)});
    }

    std::vector<double> exports;
    for (int i = 0; i < 5; ++i)
        exports.push_back(export_after_copy_ms(w, out.filePath(QStringLiteral("after copy.gif"))));
    measure::out() << "\nExport right after Copy (sd), dialog accepted to file in place: median "
                   << measure::fixed(measure::median(exports), 1) << " ms of 5\n\n";

    // A reversed 9 s cut at 20 fps: the palette of every frame is built in one uninterruptible call at the end.
    w._pick_preset(QStringLiteral("fhd"));
    w._on_fps_slider(5);
    w.st.reverse = true;
    w.timeline->set_out(249);
    w.timeline->set_in(25);
    measure::out() << "Cancel of a reversed 9 s 1080p cut at 20 fps:\n\n";
    measure::row({"moment", "press to idle (ms)", "worker wound down after (ms)"});
    measure::row({"---", "---:", "---:"});
    const struct {
        const char* name;
        int percent;
        int extra_ms;
    } moments[] = {{"decoding", 3, 0}, {"palette step", ExportThread::FEED_SHARE, 300}, {"writing", 50, 0}};
    for (const auto& moment : moments) {
        const CancelTimes times = cancel_at(w, moment.percent, moment.extra_ms);
        measure::row({moment.name, measure::fixed(times.press_to_idle, 2), measure::fixed(times.wind_down, 0)});
    }

    // The readout's figure: the rough one shown at once, then the one predicted from a sampled build, against the
    // GIF the window's own job makes.
    measure::out() << "\nFile size in the readout against the GIF, 3 s of each 1280×720 source:\n\n";
    measure::row({"source", "preset", "at once", "predicted", "real", "real ÷ at once", "real ÷ predicted"});
    measure::row({"---", "---", "---:", "---:", "---:", "---:", "---:"});
    const QStringList sources{QStringLiteral("testsrc2=s=1280x720:r=25"),
                              QStringLiteral("testsrc2=s=1280x720:r=25,noise=alls=12:allf=t"),
                              QStringLiteral("smptehdbars=s=1280x720:r=25"),
                              QStringLiteral("mandelbrot=s=1280x720:r=25"),
                              QStringLiteral("life=s=1280x720:r=25:mold=10:ratio=0.1,scale=1280:720")};
    std::vector<double> rough, predicted;
    const auto kb = [](double bytes) { return QString::number(bytes / 1024, 'f', 0) + " KB"; };
    for (int i = 0; i < sources.size(); ++i) {
        const QString path = measure::make_clip(folder, QStringLiteral("estimate-%1.mp4").arg(i), sources[i],
                                                {"-t", "4", "-c:v", "libx264", "-preset", "veryfast", "-crf", "20",
                                                 "-pix_fmt", "yuv420p"});
        w.load(path);
        wait_until([&w] { return w.info.has_value() && w.total > 87; });
        w.timeline->set_out(87);
        w.timeline->set_in(13);
        for (const encoder::Preset& preset : encoder::PRESETS) {
            w._pick_preset(QLatin1String(preset.key));
            const ExportJob job = w._cut.job();
            wait_until([&] { return w._predicted && w._predicted->first == job; }, 120000);
            const QString gif = out.filePath(QStringLiteral("estimate.gif"));
            ExportThread(job, gif).run();
            const double real = static_cast<double>(QFileInfo(gif).size());
            const double at_once = static_cast<double>(job.settings.estimate_bytes(job.duration));
            const double guess = static_cast<double>(w._predicted->second);
            rough.push_back(real / at_once);
            predicted.push_back(real / guess);
            measure::row({sources[i].section(QLatin1Char('='), 0, 0) + (i == 1 ? QStringLiteral("+noise") : QString()),
                          QLatin1String(preset.key), kb(at_once), kb(guess), kb(real), measure::fixed(real / at_once, 2),
                          measure::fixed(real / guess, 2)});
        }
    }
    const auto range = [](const std::vector<double>& ratios) {
        return measure::fixed(*std::min_element(ratios.begin(), ratios.end()), 2) + QStringLiteral(" to ") +
               measure::fixed(*std::max_element(ratios.begin(), ratios.end()), 2);
    };
    measure::out() << "\nreal ÷ at once: " << range(rough) << "; real ÷ predicted: " << range(predicted) << Qt::endl;
    std::_Exit(0);  // workers are never joined; nothing is left to save
}
