// The cut column as the user meets it, on the real window under the offscreen platform: open to first frame and to
// every visible thumbnail (beside one `ffmpeg -ss 0 -frames:v 1` run), playback pacing at 100 % and 200 % on the
// source and on the proxy, a scripted two-second drag across the timeline, and what a paused window costs.
#include "measure.h"

#include "core/preview/proxy.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "ui/main_window.h"
#include "ui/output/ahead_build.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTimer>

extern "C" {
#include <libavutil/log.h>
}

using namespace measure;
using app::MainWindow;

namespace {

// Drives one real main window through four measurements and prints each as a Markdown table:
// opening clips, playback pacing, a scripted drag, and the cost of sitting paused. Nearly all
// waiting is done by spinning the Qt event loop, because the window's timers and queued work
// advance only while events are processed. A new picture is recognised by a changed cacheKey() of
// the view's raw image, so the old key has to be read before the action that replaces it. The
// sections share the window, so each reloads its clip and decides whether a proxy exists before it
// measures.
QString proxy_file(const QString& clip)
{
    return proxy::path_for(clip, settings::folders().CACHE_DIR);
}

// Both times run from the same call to load, so the thumbnail time includes the wait for the first
// frame.
struct Opening {
    double first_frame = 0;
    double thumbnails = 0;
};

// One cold open: no proxy yet, the clock from the call to load.
Opening open_once(MainWindow& w, const QString& clip)
{
    QFile::remove(proxy_file(clip));
    // Read before load, since a key taken afterwards could already belong to the new picture and
    // the wait would never see a change.
    const qint64 before = w.video->raw().cacheKey();
    QElapsedTimer timer;
    timer.start();
    w.load(clip);
    Opening opening;
    if (!measure::spin_until([&] { return w.video->raw().cacheKey() != before; }))
        fail(QStringLiteral("no first frame of %1").arg(clip));
    opening.first_frame = ms(timer);
    if (!measure::spin_until([&] { return w.timeline->grid_step() > 0 && w.timeline->missing_thumbs().empty(); }))
        fail(QStringLiteral("thumbnails of %1 never came").arg(clip));
    opening.thumbnails = ms(timer);
    // Ends the proxy work this opening started, so that it does not compete with the ffmpeg run
    // timed next or with the following opening.
    w._stop_proxy();
    return opening;
}

void openings(MainWindow& w, const QStringList& clips)
{
    out() << "\n### Open to first frame and to all visible thumbnails (median of 3, cold: no proxy)\n\n";
    row({"clip", "first frame ms", "all visible thumbnails ms", "`ffmpeg -ss 0 -frames:v 1` ms", "first frame ÷ ffmpeg"});
    row({"---", "---:", "---:", "---:", "---:"});
    for (const QString& clip : clips) {
        std::vector<double> first;
        std::vector<double> thumbs;
        std::vector<double> tool;
        // The window and the tool take turns within each pass, so a change in machine load touches
        // both medians.
        for (int i = 0; i < 3; ++i) {
            const Opening opening = open_once(w, clip);
            first.push_back(opening.first_frame);
            thumbs.push_back(opening.thumbnails);
            tool.push_back(tool_ms({"-ss", "0", "-i", clip, "-frames:v", "1", "-f", "null", "-"}));
        }
        row({QFileInfo(clip).fileName(), fixed(median(first), 0), fixed(median(thumbs), 0), fixed(median(tool), 0),
             fixed(median(first) / median(tool), 2)});
    }
}

// The interval is in milliseconds, as the play timer was set for this speed. The largest gap lies
// between two shown pictures, so the wait for the first one is not part of it.
struct Pacing {
    int shown = 0;
    double due = 0;
    double largest_gap = 0;
    int interval = 0;
    double advanced = 0;  // frames the playhead moved ÷ frames the clock asked for
};

// Ten seconds of playback from frame 0; every picture the view gets counts as shown.
Pacing pace(MainWindow& w, double speed)
{
    w._set_speed(speed);
    // The whole clip is in range, looping is off and the playhead starts at 0, so current_frame at
    // the end is also the distance moved. The clip has to last longer than ten seconds times the
    // speed, 20 s at 200 %, for that distance to reach what the clock asks for.
    w.timeline->in_f = 0;
    w.timeline->out_f = int(w.total - 1);
    w.btn_loop->setChecked(false);
    w.seek(0);
    spin_for(500);
    Pacing pacing;
    qint64 last_key = w.video->raw().cacheKey();
    QElapsedTimer clock;
    double last_at = 0;
    // The key is compared once per tick of the play timer. Qt runs slots in the order they were
    // connected, so those connected to the timer earlier have already handled the tick.
    const QMetaObject::Connection watch = QObject::connect(w.play_timer, &QTimer::timeout, [&] {
        const qint64 key = w.video->raw().cacheKey();
        if (key == last_key)
            return;
        const double now = ms(clock);
        // The first picture has no predecessor and last_at is still 0, so it only sets the
        // starting point.
        if (pacing.shown > 0)
            pacing.largest_gap = std::max(pacing.largest_gap, now - last_at);
        last_at = now;
        last_key = key;
        ++pacing.shown;
    });
    clock.start();
    w.toggle_play();
    pacing.interval = w._play_interval();
    spin_for(10000);
    // Taken before playback is stopped, so that nothing done by the stop can shift the count.
    const std::int64_t moved = w.current_frame;
    w._stop_playback();
    // The lambda refers to locals of this function while the timer belongs to the window and
    // outlives them, so the connection must go before returning.
    QObject::disconnect(watch);
    const double rate = w._fps() * speed;
    // Pictures cannot be due more often than the timer ticks. At 25 fps and speed 2 the rate is 50
    // a second, but a 40 ms interval allows 25, so 250 are due and not 500. The playhead is still
    // held to the full rate: 490 frames moved out of 500 gives 0.98.
    pacing.due = 10.0 * std::min(rate, 1000.0 / pacing.interval);
    pacing.advanced = moved / (10.0 * rate);
    return pacing;
}

void pacings(MainWindow& w, const QString& clip)
{
    out() << "\n### Playback pacing over 10 s (25 fps clip)\n\n";
    row({"view decodes", "speed", "pictures shown", "pictures due", "shown ÷ due", "largest gap ms",
         "two intervals ms", "playhead ÷ clock"});
    row({"---", "---:", "---:", "---:", "---:", "---:", "---:", "---:"});
    const auto report = [&](const QString& on) {
        for (const double speed : {1.0, 2.0}) {
            const Pacing p = pace(w, speed);
            row({on, fixed(speed * 100, 0) + "%", QString::number(p.shown), fixed(p.due, 0),
                 fixed(100.0 * p.shown / p.due, 1) + " %", fixed(p.largest_gap, 0), QString::number(2 * p.interval),
                 fixed(p.advanced, 3)});
        }
    };
    // Deleting the file before load and stopping the build after it keeps playback on the source
    // for both speeds. The second load below starts over and waits up to five minutes for the
    // proxy.
    QFile::remove(proxy_file(clip));
    w.load(clip);
    w._stop_proxy();
    report(QStringLiteral("source"));
    w.load(clip);
    if (!measure::spin_until([&] { return w.proxy_path.has_value(); }, 300000))
        fail(QStringLiteral("the proxy of %1 was never ready").arg(clip));
    report(QStringLiteral("proxy"));
    w._set_speed(1.0);
}

void send_mouse(QWidget* widget, QEvent::Type type, QPointF at)
{
    // Qt reports the button that caused the event apart from those held after it: a move has no
    // causing button but the left one held, a release the reverse.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack and a seek made
    // directly by the handler is visible to the caller at once.
    QApplication::sendEvent(widget, &event);
}

void drag(MainWindow& w, const QString& on)
{
    const QRectF strip = w.timeline->_strip();
    const double y = strip.center().y();
    std::vector<double> seeks_at;
    int gen = w.gen;
    QElapsedTimer clock;
    clock.start();
    // A changed generation number marks a seek. It is checked after each mouse event and each
    // short turn of the event loop, which also catches seeks the window puts off to a timer.
    const auto note_seek = [&] {
        if (w.gen != gen) {
            gen = w.gen;
            seeks_at.push_back(ms(clock));
        }
    };
    send_mouse(w.timeline, QEvent::MouseButtonPress, {strip.left() + 30, y});
    note_seek();
    const int moves = 125;  // two seconds, one move every 16 ms
    for (int i = 1; i <= moves; ++i) {
        QElapsedTimer step;
        step.start();
        // The pointer travels between points 30 px inside both ends. On a strip 1060 px wide that
        // is 1000 px in 125 moves, or 8 px each.
        send_mouse(w.timeline, QEvent::MouseMove, {strip.left() + 30 + (strip.width() - 60) * i / moves, y});
        note_seek();
        // The step clock started before the move was sent, so handling time counts towards the 16
        // ms and the drag keeps to about two seconds.
        while (step.elapsed() < 16) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            note_seek();
        }
    }
    // With fewer than two seeks there is no distance to take and the starting value stays.
    double closest = 1e9;
    for (std::size_t i = 1; i < seeks_at.size(); ++i)
        closest = std::min(closest, seeks_at[i] - seeks_at[i - 1]);
    const qint64 before = w.video->raw().cacheKey();
    QElapsedTimer release;
    release.start();
    send_mouse(w.timeline, QEvent::MouseButtonRelease, {strip.right() - 30, y});
    // The width is compared as well as the key, so a smaller picture arriving after the release
    // does not end the wait.
    const int full = std::min(w.engine->out_w(), int(widgets::VideoView::XEM_W));
    if (!measure::spin_until([&] { return w.video->raw().cacheKey() != before && w.video->raw().width() == full; }))
        fail(QStringLiteral("no exact frame after the drag"));
    row({on, QString::number(seeks_at.size()), fixed(2000.0 / 30.0, 0), fixed(closest, 1), fixed(ms(release), 1)});
}

void drags(MainWindow& w, const QString& clip)
{
    out() << "\n### A 2-second drag across the timeline, one move every 16 ms\n\n";
    row({"view decodes", "engine seeks", "at most (one per 30 ms)", "closest two seeks ms",
         "release to exact full-size frame ms"});
    row({"---", "---:", "---:", "---:", "---:"});
    QFile::remove(proxy_file(clip));
    w.load(clip);
    w._stop_proxy();
    spin_for(500);
    drag(w, QStringLiteral("source"));
    w.load(clip);
    if (!measure::spin_until([&] { return w.proxy_path.has_value(); }, 300000))
        fail(QStringLiteral("the proxy of %1 was never ready").arg(clip));
    spin_for(500);
    drag(w, QStringLiteral("proxy"));
}

void idle(MainWindow& w, const QString& clip)
{
    out() << "\n### A paused window with a clip open, 5 s\n\n";
    row({"timer events on the window and its children", "timers running", "CPU of the process"});
    row({"---", "---:", "---:"});
    w.load(clip);
    // Settled: the proxy ready, the pump given up, the thumbnails in, the GIF built ahead.
    measure::spin_until([&] { return w.proxy_path.has_value(); }, 300000);
    // Both waits here ignore their result: if something has not settled in time, the idle figures
    // are taken anyway. The thumbnail worker may be null, which counts as not running.
    measure::spin_until([&] {
        return !w.pump_timer->isActive() && !w._thumb_timer->isActive() && !(w._thumbs && w._thumbs->running()) &&
               !w._ahead->resting() && !w._ahead->running();
    }, 120000);
    idle_row(&w, 5000);
}

}  // namespace

int main(int argc, char** argv)
{
    // The platform and the home folders are set before QApplication is constructed, because the
    // platform plugin is chosen there. A platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of its own: the proxies are built fresh and nothing of the user's is touched.
    QTemporaryDir home;
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(name, QFile::encodeName(home.filePath(QString::fromLatin1(name))));
    qputenv("VELLUMO_CHANNEL", "external");
    qputenv("VELLUMO_VERSION", "3.7.18");
    QApplication application(argc, argv);
    av_log_set_level(AV_LOG_FATAL);  // the encoders' chatter would bury the tables
    i18n::set_lang(QStringLiteral("en"));
    application.setStyleSheet(theme::QSS());
    settings::ensure_dirs();

    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : clip_folder();
    const QString long_gop = long_gop_1080p(folder);
    // testsrc2 has no end of its own here, so the frame count is what stops the encode.
    const QString prores =
        make_clip(folder, QStringLiteral("1080p25 ProRes.mov"), QStringLiteral("testsrc2=s=1920x1080:r=25,noise=alls=4:allf=t"),
                  {"-frames:v", QString::number(LONG_GOP_FRAMES), "-c:v", "prores_ks", "-profile:v", "2", "-f", "mov"});
    const QString ten = ten_minute_clip();

    MainWindow window;
    window.show();
    spin_for(300);
    out() << "Load average at start: " << load_average() << "\n";
    openings(window, {long_gop, prores, ten});
    pacings(window, long_gop);
    drags(window, long_gop);
    idle(window, long_gop);
    out() << "\nLoad average at the end: " << load_average() << Qt::endl;
    return 0;
}
