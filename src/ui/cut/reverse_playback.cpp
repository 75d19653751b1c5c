// Reverse playback: the reverse switch turns the GIF around, and the preview plays IN→OUT backwards so the user
// sees what the GIF will be. Stepping backwards through a compressed file is slow, so the range is decoded once
// into memory (the reverse cache) and shown from the end, one cached picture per tick of the play timer.
#include "ui/main_window.h"

#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "presentation/theme.h"
#include "ui/error_words.h"
#include "ui/output/ahead_build.h"
#include "ui/widgets/thanh_chay.h"
#include "ui/widgets/video_view.h"

#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace app {

MainWindow::RevKey MainWindow::_rev_key() const
{
    return {info ? info->path : QString(), _cut.in_f(), _cut.out_f()};
}

void MainWindow::_play_reverse()
{
    if (rev && rev_key == _rev_key() && rev->count() > 0) {
        _start_reverse_timer();
        return;
    }
    if (rev && rev->running() && rev_key == _rev_key())
        return;  // playback starts when the cache is ready

    _drop_reverse();
    const int width = engine ? engine->out_w() : 960;
    const int height = engine ? engine->out_h() : 540;
    rev = std::make_unique<ReverseCache>(_view_source(), view_pts, _fps(), _cut.in_f(), _cut.out_f(), width,
                                         height);
    rev_key = _rev_key();
    ReverseCache* cache = rev.get();
    connect(cache->sig(), &ReverseSignals::progress, this, [this](qint64 done, qint64 total) {
        bar_export->setValue(int(double(done) / double(std::max<qint64>(1, total)) * 100.0));
    });
    connect(cache->sig(), &ReverseSignals::ready, this, [this, cache](qint64 count) {
        bar_export->hide();
        if (count == 0) {
            _drop_reverse();
            toast(i18n::t(QStringLiteral("msg.no_reverse")));
            return;
        }
        if (cache->dropped() > 0) {
            const double secs = double(cache->dropped()) / std::max(1.0, _fps());
            toast(i18n::t(QStringLiteral("dyn.rev_trimmed"), {{QStringLiteral("secs"), secs}}));
        }
        _start_reverse_timer();
    });
    connect(cache->sig(), &ReverseSignals::failed, this, [this](const QString& text, const vellumo::Words& words) {
        bar_export->hide();
        _drop_reverse();
        toast(i18n::t(QStringLiteral("dyn.rev_failed"), {{QStringLiteral("msg"), in_words(text, words)}}));
    });
    bar_export->setRange(0, 100);
    bar_export->setValue(0);
    bar_export->show();
    cache->start();
    _ahead->transport_changed();
}

void MainWindow::_start_reverse_timer()
{
    if (!rev || rev->count() == 0)
        return;
    const std::int64_t last = rev->count() - 1;
    std::int64_t slot = (_cut.in_f() <= current_frame && current_frame <= _cut.out_f())
                            ? rev->index_of(current_frame)
                            : last;
    // A playback that ended at the start of the range begins again from the end.
    if (slot <= 0)
        slot = last;
    rev_i = slot;
    playing = true;
    play_rev = true;
    btn_play->setIcon(icons::icon(QStringLiteral("pause"), theme::TEXT, 24));
    play_timer->start(_play_interval());
    _ahead->transport_changed();
}

void MainWindow::_tick_reverse()
{
    if (!rev || rev->count() == 0) {
        // The cache went away under playback (IN or OUT moved): build one for the new range and play on.
        _stop_playback();
        if (st.reverse && !_dragging && info)
            QTimer::singleShot(0, this, [this] { toggle_play(); });
        return;
    }
    const std::int64_t slot = std::clamp<std::int64_t>(rev_i, 0, rev->count() - 1);
    video->set_image(rev->frames(slot));
    _set_current(rev->frame_at(slot));
    rev_i = slot - 1;
    if (rev_i < 0) {
        if (loop)
            rev_i = rev->count() - 1;
        else
            _stop_playback();
    }
}

void MainWindow::_drop_reverse()
{
    if (rev) {
        if (rev->running())
            bar_export->hide();
        rev->cancel();
    }
    rev.reset();
    rev_key.reset();
    _ahead->transport_changed();
}

void MainWindow::_set_reverse(bool on)
{
    _cut.set_reverse(on);
    if (playing) {
        _stop_playback();
        QTimer::singleShot(0, this, [this] { toggle_play(); });
    }
    _push_history();
    toast(i18n::t(on ? QStringLiteral("misc.rev_on") : QStringLiteral("misc.rev_off")));
}

}  // namespace app
