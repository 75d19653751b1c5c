/*
 * Carries one export from the claim on its destination to its closing signal. start does this on a
 * worker thread and run on the caller's; both claim the path first and then go through execute,
 * which turns what export_gif returns or throws into done, failed or cancelled. Pausing and
 * cancelling reach the run through atomic flags, and signals go back through the carrier's thread.
 */
#include "core/export/export_thread.h"

#include "core/av/av.h"
#include "core/base/claims.h"
#include "core/base/processor_budget.h"
#include "core/base/thread_priority.h"

#include <QThread>
#include <algorithm>
#include <thread>

template <typename Emission>
void ExportThread::send(Emission emission)
{
    if (QThread::currentThread() == _signals->thread())
        emission();
    else
        _signals->post(std::move(emission));
}

// hardware_concurrency may return 0 when the count is unknown; the outer max still leaves one
// thread.
ExportThread::ExportThread(const ExportJob& job, const QString& destination)
    : _source(job.source),
      _destination(destination),
      _start(job.start),
      _duration(std::max(0.02, job.duration)),
      _settings(job.settings),
      _grade(job.grade && !job.grade->flat() ? job.grade : std::nullopt),
      _signals(make_carrier<ExportSignals>()),
      _threads(std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - budget::VIEW_CORES))
{
    _settings.fps = gif_timing::playable(job.settings.fps);
}

ExportThread::ExportThread(const QString& source, const QString& destination, double start, double duration,
                           const encoder::Settings& settings, const std::optional<grade::Grade>& grade)
    : ExportThread(ExportJob{source, std::nullopt, start, duration, settings, grade}, destination)
{
}

std::int64_t ExportThread::expected_frames() const
{
    return timing().frames();
}

gif_timing::Timing ExportThread::timing() const
{
    // Timed by how long the GIF plays, not by the source: 10 seconds at speed 2 give 5.
    return gif_timing::Timing::of(_settings.fps, _duration / _settings.played_speed());
}

void ExportThread::start()
{
    // Claimed before the thread runs, so that an export started after this one always owns the path last.
    _id = claims::claim(_destination);
    worker::start("vellumo-export", [self = shared_from_this()] {
        // Before the run starts any thread of its own: they inherit the class.
        if (self->_background)
            thread_priority::to_background();
        self->execute();
    });
}

void ExportThread::cut_loose()
{
    cancel();
    _signals->cut();
}

void ExportThread::pause()
{
    _paused = true;
}

void ExportThread::resume()
{
    _paused = false;
    _paused.notify_all();
}

void ExportThread::wait_while_paused() const
{
    // The wait ends only once the pause flag itself is no longer true, so setting _cancel alone
    // would not wake a sleeper.
    while (*_pause_of && !_cancel)
        _pause_of->wait(true);
}

void ExportThread::run()
{
    _id = claims::claim(_destination);
    execute();
}

void ExportThread::execute()
{
    QString failure;
    vellumo::Words words;
    qint64 size = 0;
    bool cancelled = false;
    try {
        size = export_gif();
    } catch (const Cancelled&) {
        cancelled = true;
    } catch (const vellumo::Error& error) {
        failure = error.report();
        words = error.words();
    } catch (const std::bad_alloc&) {
        // Running out of memory in C++ code gets the same report and words as a failed FFmpeg
        // allocation.
        const vellumo::AvError no_memory(AVERROR(ENOMEM));
        failure = no_memory.report();
        words = no_memory.words();
    } catch (const std::exception& error) {
        failure = QStringLiteral("Error: ") + QString::fromLocal8Bit(error.what());
    }

    ExportSignals* sig = _signals.get();
    // _cancel is not consulted here: a cancel that comes after export_gif has returned still ends
    // in done, and the claim is kept.
    if (!cancelled && failure.isEmpty()) {
        emit_progress(100);
        send([sig, path = _destination, size] { emit sig->done(path, size); });
        return;
    }
    claims::release(_destination, _id);
    // An error that surfaces once a cancel has been asked for is reported as cancelled, not
    // failed.
    if (cancelled || _cancel)
        send([sig] { emit sig->cancelled(); });
    else
        send([sig, failure, words] { emit sig->failed(failure, words); });
}

void ExportThread::emit_progress(int percent)
{
    _last_progress = percent;
    ExportSignals* sig = _signals.get();
    send([sig, percent] { emit sig->progress(percent); });
}

