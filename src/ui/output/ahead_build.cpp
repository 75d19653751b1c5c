/*
 * Turns calls of look() into at most one current background export: a changed job restarts the
 * rest timer, the timer's end leads through _rested() to _start(), and the worker's signals write
 * the outcome to the window's _preview_done or to _failed. _worker tells whether a build is
 * current, and _worker_job and _percent are read only while it is set or in its own handlers. The
 * decoded pictures in _fill have a longer life than a build, so cancelling one leaves them for the
 * next.
 */
#include "ahead_build.h"

#include "ui/main_window.h"

#include "core/base/thread_priority.h"
#include "platform/power.h"
#include "platform/settings.h"
#include "ui/batch/batch_panel.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>

namespace app {

AheadBuild::AheadBuild(MainWindow& window) : QObject(&window), _w(window)
{
    _rest.setSingleShot(true);
    _rest.setInterval(REST_MS);
    connect(&_rest, &QTimer::timeout, this, &AheadBuild::_rested);
    _w.installEventFilter(this);
}

AheadBuild::~AheadBuild()
{
    // Reaches only this object's own members, so it does not depend on the state of the window
    // being torn down.
    stop();
}

void AheadBuild::look()
{
    if (!_w.info || !settings::prepare_ahead()) {
        stop();
        _seen.reset();
        return;
    }
    const ExportJob job = _w.cut().job();
    // The build goes on any difference of job, the pictures only when they no longer serve it:
    // after a change of quality alone the worker is cancelled and _fill stays.
    if (_worker && _worker_job != job)
        _cancel();
    if (_fill && !_fill->serves(job))
        _fill.reset();  // the last holder stops it
    // An empty _seen differs from every job, so the first look after a reset also starts a rest.
    // Each further change restarts the timer, so of three quick changes only the last gets built.
    if (_seen != job) {
        _seen = job;
        _rest.start();
        return;
    }
    // The same job, still not built: after a build of the window's own ended or was cancelled, or the window is
    // back on screen.
    if (!_worker && !_rest.isActive() && _failed != job && !_w._preview_fresh())
        _rest.start();
}

std::optional<AheadBuild::Running> AheadBuild::take(const ExportJob& job)
{
    if (!_worker)
        return std::nullopt;
    if (_worker_job != job) {
        _cancel();
        return std::nullopt;
    }
    // The flow that takes the worker connects handlers of its own.
    QObject::disconnect(_worker->sig(), nullptr, this, nullptr);
    _worker->resume();  // the user waits for it now, playing or not
    if (_fill)
        _fill->resume();
    thread_priority::raise_all();
    // A build taken at 40 percent hands over 40, so the new progress display does not start from
    // zero.
    Running running{std::move(_worker), *_worker_job, _percent};
    _worker.reset();
    return running;
}

bool AheadBuild::building(const ExportJob& job) const
{
    if (_worker)
        return _worker_job == job;
    return (_rest.isActive() || _deferred) && _seen == job && _failed != job && _may_build();
}

std::shared_ptr<StoreFill> AheadBuild::pictures(const ExportJob& job)
{
    if (_fill && _fill->serves(job))
        return _fill;
    if (_seen != job || _failed == job || _transport_busy() || !_may_build())
        return nullptr;
    _fill = StoreFill::start(job, true);
    return _fill;
}

std::shared_ptr<StoreFill> AheadBuild::whole_pictures(const ExportJob& job) const
{
    // A wait of zero seconds only polls, so the caller is not held up by a decode still under way.
    if (!_fill || !_fill->serves(job) || _fill->filled().wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return nullptr;
    // get() throws the error of a decode that failed; the caller then gets no pictures and decodes
    // for itself.
    try {
        _fill->filled().get();
    } catch (const vellumo::Error&) {
        return nullptr;
    }
    return _fill;
}

void AheadBuild::stop()
{
    give_way();
    _fill.reset();
}

void AheadBuild::give_way()
{
    _rest.stop();
    _deferred = false;
    _cancel();
}

void AheadBuild::transport_changed()
{
    const bool busy = _transport_busy();
    if (_worker) {
        busy ? _worker->pause() : _worker->resume();
        if (_fill)
            busy ? _fill->pause() : _fill->resume();
        return;
    }
    // The job gets a whole new rest, not an immediate build.
    if (!busy && _deferred) {
        _deferred = false;
        _rest.start();
    }
}

bool AheadBuild::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &_w) {
        const bool minimised = _w.windowState() & Qt::WindowMinimized;
        if (event->type() == QEvent::Hide || (event->type() == QEvent::WindowStateChange && minimised)) {
            stop();
        } else if (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange) {
            // stop() left _seen as it was, so an unchanged job takes look()'s last branch and
            // rests again.
            look();
        }
    }
    return QObject::eventFilter(watched, event);
}

bool AheadBuild::_may_build() const
{
    // Nothing polls these conditions. A rest that ends while one fails builds nothing, and a later
    // look() has to start another.
    return _w.info && settings::prepare_ahead() && !_w.export_thread && !_w._batch_thread && !_w.batch->dang_chay() &&
           _w.isVisible() && !(_w.windowState() & Qt::WindowMinimized) && !power::on_battery();
}

bool AheadBuild::_transport_busy() const
{
    // Reverse playback first builds its cache of pictures, which the user waits for as for playback.
    return _w.playing || _w._dragging || (_w.rev && _w.rev->running());
}

void AheadBuild::_rested()
{
    if (_transport_busy()) {
        _deferred = true;
        return;
    }
    if (_worker || !_w.info || _w._preview_fresh() || !_may_build())
        return;
    const ExportJob job = _w.cut().job();
    // The cut is read afresh here; if it changed without a look(), it has not rested and is not
    // built.
    if (_seen == job && _failed != job)
        _start(job);
}

void AheadBuild::_start(const ExportJob& job)
{
    QDir().mkpath(QFileInfo(_w._preview_path).absolutePath());
    auto worker = std::make_shared<ExportThread>(job, _w._preview_path);
    worker->set_background(true);
    if (std::shared_ptr<StoreFill> fill = pictures(job))
        worker->make_from(std::move(fill));
    // Handlers only compare this pointer, so a late signal from a replaced worker changes nothing.
    ExportThread* const id = worker.get();
    connect(worker->sig(), &ExportSignals::progress, this, [this, id](int percent) {
        if (_worker.get() == id)
            _percent = percent;
    });
    connect(worker->sig(), &ExportSignals::done, this, [this, id] {
        if (_worker.get() != id)
            return;
        // Set before the readout is refreshed, so that _preview_fresh() already holds there.
        _w._preview_done = _worker_job;
        _worker.reset();
        _w._sync_readout();  // the exact size
    });
    connect(worker->sig(), &ExportSignals::failed, this, [this, id] {
        if (_worker.get() != id)
            return;
        // From here look(), building(), pictures() and _rested() all pass over this job.
        _failed = _worker_job;
        _worker.reset();
        _fill.reset();  // a failed decode is not kept for the next try
        _w._sync_readout();  // the readout predicts its size instead
    });
    connect(worker->sig(), &ExportSignals::cancelled, this, [this, id] {
        if (_worker.get() == id)
            _worker.reset();
    });
    // Set before start(), or an early signal would fail the handlers' check and be lost.
    _worker = worker;
    _worker_job = job;
    _percent = 0;
    worker->start();
}

void AheadBuild::_cancel()
{
    if (!_worker)
        return;
    // Cut loose: it winds down on its own thread, which keeps it alive, and removes its partial file.
    _worker->cut_loose();
    // Must come after the worker is gone from here but not be skipped: transport_changed() resumes
    // the pictures only while a worker exists, so a paused fill would stay paused.
    _worker.reset();
    if (_fill)
        _fill->resume();  // held with the build; the pictures serve the next
}

}  // namespace app
