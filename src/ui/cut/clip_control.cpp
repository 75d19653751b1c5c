// The clip control: opening a video, making the view's decoder for it, moving the view onto the preview proxy
// once one exists, and scheduling the timeline's thumbnails. Everything here runs on the interface thread; the
// decoders are reached only through their queues and signal carriers.
#include "ui/main_window.h"

#include "core/base/error.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "ui/alert.h"
#include "ui/constants.h"
#include "ui/error_words.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <exception>

namespace app {

namespace {

using widgets::Timeline;

// A widget that takes typed text: a line edit or a combo box, or a part of one.
bool takes_text(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget))
            return true;
    return false;
}

}  // namespace

void MainWindow::open_dialog()
{
    const QString folder = info ? QFileInfo(info->path).absolutePath() : QDir::homePath();
    const QString path =
        QFileDialog::getOpenFileName(this, i18n::t(QStringLiteral("dlg.open_video")), folder, OPEN_FILTER());
    if (!path.isEmpty())
        load(path);
}

void MainWindow::load(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        toast(i18n::t(QStringLiteral("msg.not_found")));
        return;
    }
    _stop_playback();
    set_status(i18n::t(QStringLiteral("msg.reading")), QStringLiteral("busy"));
    // The chip shows before the probe blocks; typed keys and clicks wait for the clip.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    media::MediaInfo probed;
    try {
        probed = media::probe(path);
    } catch (const std::exception& failure) {
        const auto* error = dynamic_cast<const vellumo::Error*>(&failure);
        // The chip tells the state of the clip that is open, which the failure left as it was.
        set_status(QString());
        alert(this, i18n::t(QStringLiteral("dyn.unreadable"),
                            {{QStringLiteral("err"), error ? in_words(*error) : QString::fromLocal8Bit(failure.what())},
                             {QStringLiteral("kinds"), i18n::t(QStringLiteral("dyn.formats"))}}));
        return;
    }

    setWindowFilePath(path);
    // Every clip starts ungraded.
    if (!grade.flat() || video->crop_mode()) {
        chk_crop->setChecked(false);  // leaves the view's crop mode
        grade.reset();
        _sync_grade();
        video->set_grade(grade);
    }

    info = probed;
    pts = media::probe_pts(path);
    view_pts = pts;
    total = media::frame_count(*info, pts);
    current_frame = 0;
    // The pictures of the last clip's worker would land on this clip's tiles.
    _thumbs.reset();
    _thumb_jobs.clear();

    engine.reset();
    const QSize size = _decode_size();
    engine = std::make_unique<PlaybackEngine>(path, pts, _fps(), size.width(), size.height());
    engine->start();

    lbl_meta->setText(info->spec_line());
    set_status(QString());
    timeline->set_clip(int(total), info->fps, info->aspect());
    _on_trim_changed();  // the whole clip
    _fill_dim_combo();
    _pick_preset(preset_key.value_or(_preset_default()));
    _reset_history();
    _thumb_timer->start();
    _start_proxy();
    seek(0);

    _clip_name = info->name;
    lbl_file->setToolTip(info->name);
    _place_overlay();
    video->setFocus(Qt::OtherFocusReason);
    _dat_vung(QStringLiteral("xem"));
}

QSize MainWindow::_decode_size() const
{
    const int shown = video->isVisible() && video->width() > 0 ? video->width() : 960;
    const QWindow* handle = windowHandle();
    const double ratio = handle ? handle->devicePixelRatio() : 1.0;
    const int want = int(shown * ratio);
    const int source_w = info && info->width > 0 ? info->width : 1920;
    const int width = std::min(source_w, std::max(960, std::min(want, 1920)));
    const double aspect = info && info->aspect() > 0 ? info->aspect() : 16.0 / 9.0;
    return {width, std::max(2, int(width / aspect))};
}

// ---- preview proxy ----

void MainWindow::_stop_proxy()
{
    _proxy_thread.reset();  // cancels it: nothing it says arrives any more
    proxy_path.reset();
}

void MainWindow::_start_proxy()
{
    if (!info)
        return;
    _stop_proxy();
    if (!proxy::should_build(info->width, info->codec)) {
        timeline->set_build(1.0);
        return;
    }
    const QString file = proxy::path_for(info->path, settings::folders().CACHE_DIR);
    if (QFileInfo::exists(file)) {
        _use_proxy(file);
        return;
    }
    _proxy_thread = std::make_unique<ProxyBuilder>(info->path, file, total);
    ProxySignals* signals_ = _proxy_thread->sig();
    connect(signals_, &ProxySignals::progress, this,
            [this](qint64 done, qint64 all) { timeline->set_build(double(done) / double(std::max<qint64>(1, all))); });
    connect(signals_, &ProxySignals::ready, this, [this](const QString& built) { _use_proxy(built); });
    connect(signals_, &ProxySignals::failed, this, [this] { timeline->set_build(1.0); });
    timeline->set_build(0.0);
    _proxy_thread->start();
}

void MainWindow::_use_proxy(const QString& path)
{
    if (!info || !QFileInfo::exists(path))
        return;
    media::PtsTable table = media::probe_pts(path);
    // Whatever the proxy became, the build is over; a proxy that does not match frame for frame is not used.
    timeline->set_build(1.0);
    _proxy_thread.reset();
    if (std::int64_t(table.size()) != total)
        return;
    proxy_path = path;
    view_pts = std::move(table);

    const std::int64_t frame = current_frame;
    const bool was_playing = playing;
    _stop_playback();
    engine.reset();
    const QSize size = _decode_size();
    engine = std::make_unique<PlaybackEngine>(path, view_pts, _fps(), size.width(), size.height());
    engine->start();
    engine->set_scrub(_dragging);
    seek(frame);
    // Tiles made from a long-GOP source show the key frame before their time, often all the first one;
    // the proxy, every frame a key frame, gives each its own.
    if (_thumbs)
        _thumbs->cancel();
    timeline->clear_thumbs();
    _thumb_timer->start();
    if (was_playing)
        QTimer::singleShot(60, this, [this, same = engine.get()] {
            if (engine.get() == same && !playing)
                toggle_play();
        });
}

QString MainWindow::_view_source() const
{
    if (proxy_path && QFileInfo::exists(*proxy_path))
        return *proxy_path;
    return info ? info->path : QString();
}

// ---- thumbnails ----

void MainWindow::_thumbs_soon()
{
    if (_thumb_timer->isActive())
        return;
    _thumb_timer->setInterval(90);
    _thumb_timer->start();
}

void MainWindow::_start_thumbs()
{
    if (!info)
        return;
    const int n = timeline->thumb_count();
    timeline->mark_thumbs(n);
    const std::vector<int> missing = timeline->missing_thumbs(Timeline::TILE_AHEAD);
    if (missing.empty())
        return;
    const double step = timeline->tile_step(n);
    // A worker on the same grid that already has every missing tile among its jobs finishes undisturbed; one on
    // another grid would put its pictures on the wrong tiles.
    if (_thumbs && _thumbs->running() && step == _thumb_step &&
        std::all_of(missing.begin(), missing.end(), [this](int tile) { return _thumb_jobs.contains(tile); }))
        return;

    // Each tile shows the frame at its middle, found by the view's own frame table (a variable rate places
    // frame N nowhere near N ÷ the mean rate).
    std::vector<ThumbJob> jobs;
    jobs.reserve(missing.size());
    for (const int tile : missing)
        jobs.push_back({tile, static_cast<std::int64_t>((tile + 0.5) * step)});
    _thumb_jobs = QSet<int>(missing.begin(), missing.end());
    _thumb_step = step;
    _thumbs = std::make_unique<ThumbThread>(_view_source(), view_pts, _fps(), Timeline::STRIP_H, std::move(jobs));
    connect(_thumbs->sig(), &ThumbSignals::ready, timeline, &Timeline::set_thumb);
    _thumbs->start();
}

// ---- focus for single keys ----

void MainWindow::_refocus_on_double_click(QObject* watched)
{
    // Mouse events reach the window objects too; only a widget says where the click was.
    const auto* clicked = qobject_cast<const QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    if (!clicked || !focus || !takes_text(focus) || takes_text(clicked))
        return;
    focus->clearFocus();
    video->setFocus(Qt::MouseFocusReason);
}

}  // namespace app
