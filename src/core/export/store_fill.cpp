#include "core/export/store_fill.h"

#include "core/base/error.h"
#include "core/base/thread_priority.h"
#include "core/base/worker.h"
#include "core/export/export_thread.h"
#include "core/export/frame_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QStorageInfo>
#include <algorithm>
#include <atomic>

std::shared_ptr<StoreFill> StoreFill::start(const ExportJob& job, bool background)
{
    if (job.settings.engine != encoder::Engine::vellumo)
        return nullptr;
    ExportJob whole = job;
    whole.settings.max_bytes = 0;
    // Named as an export's destination needs, one name for each fill; the pictures' sink never writes it.
    static std::atomic<int> made{0};
    const QString unwritten = QDir(QDir::tempPath()).filePath(
        QStringLiteral("vellumo-fill-%1-%2.gif").arg(QCoreApplication::applicationPid()).arg(++made));
    // The export the pictures are kept for: its rate, size, timing and frames, as a plain export has them.
    const ExportThread plain(whole, unwritten);
    const QSize size = plain._grade ? plain._grade->out_size(plain._settings.width, plain._settings.height)
                                    : QSize(plain._settings.width, plain._settings.height);
    auto run = std::make_shared<Run>();
    run->store = std::make_shared<FrameStore>(plain._settings, size, plain.timing(), plain.expected_frames());
    // Kept on a disk only: a temporary folder in memory would hold them beside the engine's own.
    if (!run->store->has_room() || QStorageInfo(QDir::tempPath()).fileSystemType() == "tmpfs")
        return nullptr;
    auto ended = std::make_shared<std::promise<void>>();
    run->filled = ended->get_future().share();
    worker::start("vellumo-fill", [run, ended, whole, unwritten, background] {
        // Before the run starts any thread of its own: they inherit the class.
        if (background)
            thread_priority::to_background();
        // Made on this thread, so that its signals reach the handlers below at once.
        ExportThread part(whole, unwritten);
        part._store = run->store;
        part._pause_of = &run->paused;
        QString failure;
        vellumo::Words words;
        bool stopped = false;
        QObject::connect(part.sig(), &ExportSignals::failed, [&](const QString& message, const vellumo::Words& w) {
            failure = message;
            words = w;
        });
        QObject::connect(part.sig(), &ExportSignals::cancelled, [&stopped] { stopped = true; });
        {
            const std::lock_guard lock(run->lock);
            run->part = &part;
            if (run->cancelled)
                part.cancel();
        }
        part.run();
        {
            const std::lock_guard lock(run->lock);
            run->part = nullptr;
        }
        run->store->ended();
        if (stopped)
            ended->set_exception(std::make_exception_ptr(vellumo::Error(QStringLiteral("đã huỷ"))));
        else if (!failure.isEmpty())
            ended->set_exception(std::make_exception_ptr(vellumo::Error(failure.section(QStringLiteral(": "), 1), words)));
        else
            ended->set_value();
    });
    return std::shared_ptr<StoreFill>(new StoreFill(pictures_of(job), run));
}

StoreFill::~StoreFill()
{
    _run->cancel();
}

void StoreFill::Run::cancel()
{
    cancelled = true;
    paused = false;
    paused.notify_all();
    const std::lock_guard hold(lock);
    if (part)
        part->cancel();
}

bool StoreFill::serves(const ExportJob& job) const
{
    return pictures_of(job) == _key;
}

void StoreFill::pause()
{
    _run->paused = true;
}

void StoreFill::resume()
{
    _run->paused = false;
    _run->paused.notify_all();
}

ExportJob StoreFill::pictures_of(ExportJob job)
{
    // As the export worker takes a job: a playable rate, a flat grade as none, a stretch of at least 20 ms.
    job.settings.fps = gif_timing::playable(job.settings.fps);
    if (job.grade && job.grade->flat())
        job.grade.reset();
    job.duration = std::max(0.02, job.duration);
    job.settings.quality = 0;
    job.settings.max_bytes = 0;
    return job;
}
