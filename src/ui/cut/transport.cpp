// Playing and seeking: forward playback paced by the wall clock (the play timer alone decides what shows while
// playing), the pump that picks up frames after a seek while paused and stops by itself, and timeline drags turned
// into throttled seeks with the exact frame fetched on release.
#include "ui/main_window.h"

#include "core/base/numbers.h"
#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "presentation/theme.h"
#include "ui/output/ahead_build.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"

#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace app {

namespace {

// Seconds of a monotonic clock.
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr int PUMP_IDLE_TICKS = 180;  // about 1.45 s without a frame

}  // namespace

double MainWindow::_fps() const
{
    return info ? info->rate() : 25.0;
}

QString MainWindow::_tc(std::int64_t frame) const
{
    const auto seconds = std::int64_t(double(std::max<std::int64_t>(0, frame)) / _fps());
    const auto two = [](std::int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60);
}

int MainWindow::_play_interval() const
{
    const double rate = std::max(0.05, _fps() * st.played_speed());
    return std::max(25, int(1000.0 / rate));
}

double MainWindow::_catchup_gap() const
{
    return std::max(3.0, 3.0 * std::max(1.0, st.speed));
}

void MainWindow::_set_current(std::int64_t frame)
{
    current_frame = frame;
    timeline->set_pos(int(frame));
    lbl_tc->setText(_tc(frame));
    lbl_total->setText(QStringLiteral("/ ") + _tc(std::max<std::int64_t>(0, total - 1)));
}

// ---- playing ----

void MainWindow::toggle_play()
{
    if (!engine)
        return;
    if (playing) {
        _stop_playback();
        return;
    }
    if (st.reverse) {
        _play_reverse();
        return;
    }
    // From the OUT frame itself, or from outside the range, playback starts again at IN.
    if (current_frame < _cut.in_f() || current_frame >= _cut.out_f())
        seek(_cut.in_f());
    playing = true;
    play_rev = false;
    _play_t0 = now();
    _play_from = current_frame;
    gen = engine->play();
    btn_play->setIcon(icons::icon(QStringLiteral("pause"), theme::TEXT, 24));
    play_timer->start(_play_interval());
    _ahead->transport_changed();
}

void MainWindow::_stop_playback()
{
    playing = false;
    play_rev = false;
    play_timer->stop();
    if (engine)
        engine->pause();
    btn_play->setIcon(icons::icon(QStringLiteral("play"), theme::TEXT, 24));
    _ahead->transport_changed();
}

void MainWindow::_on_tick()
{
    if (play_rev) {
        _tick_reverse();
        return;
    }
    if (!engine)
        return;
    const std::int64_t out = _cut.out_f();
    const double target = _play_from + (now() - _play_t0) * _fps() * st.played_speed();

    std::optional<PlaybackFrame> kept;
    while (std::optional<PlaybackFrame> record = engine->take_frame()) {
        if (record->generation != gen)
            continue;
        kept = std::move(record);
        // Nothing past OUT is shown: the range ends on the first frame at or after it.
        if (kept->index >= target - 1 || kept->index >= out)
            break;
    }
    if (kept) {
        _awaiting_frame = false;
        video->set_image(kept->image);
        _set_current(kept->index);
        if (kept->index >= out) {
            if (loop)
                seek(_cut.in_f());
            else
                _stop_playback();
        }
        return;
    }
    if (engine->eof()) {
        _stop_playback();
        if (loop) {
            seek(_cut.in_f());
            QTimer::singleShot(30, this, [this] { toggle_play(); });
        }
        return;
    }
    // A decoder that trails the clock by more than the gap is made to jump, so a slow decoder skips frames
    // instead of playing slow. The clock is not restarted: the position stays tied to the wall clock.
    // One jump at a time: a jump sent again before the last one delivered would start the decoder over and over
    // on a source whose seeks are slow, and nothing would show at all.
    if (!_awaiting_frame && current_frame < target - _catchup_gap()) {
        const auto jump = std::int64_t(std::min(target, double(out)));
        if (jump > current_frame) {
            gen = engine->seek(jump, true);
            _awaiting_frame = true;
            _set_current(jump);
        }
    }
}

// ---- seeking ----

void MainWindow::seek(std::int64_t frame)
{
    if (!engine || total == 0)
        return;
    frame = std::clamp<std::int64_t>(frame, 0, total - 1);
    if (_dragging) {
        // The playhead and time code follow the hand at once; the engine gets at most one seek per interval.
        const double at = now();
        if (at - _last_seek_at < SCRUB_INTERVAL) {
            _pending_seek = frame;
            _set_current(frame);
            return;
        }
        _last_seek_at = at;
        _pending_seek.reset();
    }
    gen = engine->seek(frame, playing);
    _awaiting_frame = true;
    _set_current(frame);
    if (playing) {
        _play_t0 = now();
        _play_from = frame;
    } else {
        _pump_idle = 0;
        if (!pump_timer->isActive())
            pump_timer->start();
    }
}

void MainWindow::step(std::int64_t delta)
{
    if (!engine)
        return;
    if (playing)
        _stop_playback();
    seek(current_frame + delta);
}

void MainWindow::_pump_frames()
{
    if (!engine || playing) {
        pump_timer->stop();
        return;
    }
    if (_pending_seek && now() - _last_seek_at >= SCRUB_INTERVAL) {
        const std::int64_t frame = *_pending_seek;
        _pending_seek.reset();
        _last_seek_at = now();
        gen = engine->seek(frame, false);
        _awaiting_frame = true;
    }
    // While dragging any picture is better than none: the delivered frames are key frames near the hand.
    std::optional<PlaybackFrame> kept;
    while (std::optional<PlaybackFrame> record = engine->take_frame())
        if (record->generation == gen || _dragging)
            kept = std::move(record);
    if (kept) {
        if (kept->generation == gen)
            _awaiting_frame = false;
        video->set_image(kept->image);
        if (!_dragging)
            _set_current(kept->index);
        _pump_idle = 0;
        return;
    }
    // Idle ticks count once the awaited frame came, or once the engine says none will.
    if (_awaiting_frame && !engine->eof() && !engine->failed())
        return;
    if (++_pump_idle > PUMP_IDLE_TICKS)
        pump_timer->stop();
}

void MainWindow::_pause_for_scrub()
{
    if (playing)
        _stop_playback();
    _dragging = true;
    if (_proxy_thread)
        _proxy_thread->pause();
    if (engine)
        engine->set_scrub(true);
    _ahead->transport_changed();
}

void MainWindow::_end_scrub()
{
    _dragging = false;
    if (_proxy_thread)
        _proxy_thread->resume();
    _pending_seek.reset();
    _push_history();  // a dragged trim handle enters the history here
    if (engine) {
        // The final picture is the exact frame at full size.
        engine->set_scrub(false);
        seek(current_frame);
    }
    _ahead->transport_changed();
}

// ---- loop and speed ----

void MainWindow::_set_loop(bool on)
{
    loop = on;
}

void MainWindow::_set_speed(double speed)
{
    btn_speed->setText(numbers::general(speed * 100) + QLatin1Char('%'));
    btn_speed->setProperty("on", std::abs(speed - 1.0) > 1e-6);
    btn_speed->style()->unpolish(btn_speed);
    btn_speed->style()->polish(btn_speed);
    _cut.set_speed(speed);
    if (playing) {
        play_timer->setInterval(_play_interval());
        _play_t0 = now();
        _play_from = current_frame;
    }
    _push_history();
    toast(i18n::t(QStringLiteral("dyn.speed_set"), {{QStringLiteral("pct"), speed * 100}}));
}

}  // namespace app
