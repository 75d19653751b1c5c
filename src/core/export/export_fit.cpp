// The export worker under a size limit: the size target's sampled passes and tries run one after the other
// on the worker's thread, made from the stretch's pictures decoded once at each frame rate and size
// (frame_store.h), or as exports of their own when the stretch is too long to keep; the file that fits takes
// the destination's place only while this worker still owns it.
#include "core/base/claims.h"
#include "core/export/export_thread.h"
#include "core/base/file_checks.h"
#include "core/base/leftovers.h"
#include "core/export/frame_store.h"
#include "core/export/size_target.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <vector>

void ExportThread::cancel()
{
    // Never waits: a signal handler cancels the command-line export. When the worker holds the lock it is
    // just handing a part over, and it looks at the flag before and after running one.
    _cancel = true;
    if (_part_lock.try_lock()) {
        if (_part)
            _part->cancel();
        _part_lock.unlock();
    }
}

qint64 ExportThread::export_fitted()
{
    file_checks::require_safe_destination(_source, _destination);
    encoder::Settings wanted = _settings;
    wanted.max_bytes = 0;
    const auto stopped = [this] {
        if (_cancel)
            throw vellumo::Error(QStringLiteral("đã huỷ"));
    };
    // One export of its own on this thread: a GIF, or the stretch's pictures kept in `store`.
    const auto run_part = [&](const QString& path, double from, double length, const encoder::Settings& at,
                              const std::shared_ptr<FrameStore>& store) {
        ExportThread part(_source, path, from, length, at, _grade);
        part.set_threads(_threads);
        part._store = store;
        {
            const std::lock_guard lock(_part_lock);
            stopped();
            _part = &part;
        }
        QString failure;
        vellumo::Words words;
        qint64 bytes = 0;
        // Only the whole stretch moves the bar (decoded into a store, its first share); the sampled passes
        // are short.
        const bool whole = length >= _duration;
        QObject::connect(part.sig(), &ExportSignals::progress, [this, whole, &store](int percent) {
            if (whole)
                emit_progress(store ? percent * STORE_SHARE / 100 : std::min(99, percent));
        });
        QObject::connect(part.sig(), &ExportSignals::failed, [&](const QString& message, const vellumo::Words& w) {
            failure = message;
            words = w;
        });
        QObject::connect(part.sig(), &ExportSignals::done, [&bytes](const QString&, qint64 size) { bytes = size; });
        part.run();
        {
            const std::lock_guard lock(_part_lock);
            _part = nullptr;
        }
        stopped();
        if (!failure.isEmpty())
            throw vellumo::Error(failure.section(QStringLiteral(": "), 1), words);
        _written = part.frames_written();
        _damaged = part.frames_damaged();
        _gaps = part.gaps_closed();
        return std::int64_t(bytes);
    };
    // The stretch is decoded once at each frame rate and size tried, and every try at another quality made
    // from its pictures; the stores kept take at most FrameStore::MOST_BYTES of the temporary folder, the
    // oldest going first. A stretch too long for that is exported from the source each time.
    std::vector<std::shared_ptr<FrameStore>> stores;
    const auto store_for = [&](const QString& path, const encoder::Settings& at) -> std::shared_ptr<FrameStore> {
        for (const std::shared_ptr<FrameStore>& store : stores)
            if (store->holds(at))
                return store;
        const std::int64_t frames =
            gif_timing::Timing::of(gif_timing::playable(at.fps), _duration / at.played_speed()).frames();
        const QSize size = _grade ? _grade->out_size(at.width, at.height) : QSize(at.width, at.height);
        if (at.engine != encoder::Engine::vellumo || !FrameStore::room_for(frames, size, at.reverse))
            return nullptr;
        std::uint64_t kept = FrameStore::bytes_for(frames, size, at.reverse);
        for (const std::shared_ptr<FrameStore>& store : stores)
            kept += store->bytes();
        while (!stores.empty() && kept > FrameStore::MOST_BYTES) {
            kept -= stores.front()->bytes();
            stores.erase(stores.begin());
        }
        auto store = std::make_shared<FrameStore>();
        run_part(path, _start, _duration, at, store);
        stores.push_back(store);
        return store;
    };
    const auto encode = [&](const QString& path, double from, double length, const encoder::Settings& at) {
        const std::shared_ptr<FrameStore> store = store_for(path, at);
        if (!store)
            return run_part(path, from, length, at, nullptr);
        const bool whole = length >= _duration;
        const auto first = static_cast<std::int64_t>(std::llround((from - _start) / at.played_speed() * at.fps));
        const std::int64_t count = whole ? store->frames() : size_target::frames_of(length, at);
        const leftovers::Registered registered(path);
        const std::int64_t bytes = store->make(path, at, _threads, whole ? 0 : first, count, [&](std::int64_t made) {
            stopped();
            if (whole)
                emit_progress(STORE_SHARE + static_cast<int>((99 - STORE_SHARE) * made / std::max<std::int64_t>(1, count)));
        });
        stopped();
        if (whole)
            _written = count;
        return bytes;
    };
    // Fitted beside the destination, then moved into place as one step while this worker owns it.
    const QFileInfo target(_destination);
    const QString fitted = target.absoluteDir().filePath(QStringLiteral(".%1.fitted.gif").arg(target.completeBaseName()));
    _fitted = size_target::fit(wanted, _settings.max_bytes, fitted, _start, _duration, encode);
    bool moved = false;
    claims::while_owner(_destination, _id, [&] {
        QFile::remove(_destination);
        moved = QFile::rename(fitted, _destination);
    });
    QFile::remove(fitted);
    if (!moved) {
        _cancel = true;  // a newer export owns the destination: this one ends as cancelled
        throw vellumo::Error(QStringLiteral("đã huỷ"));
    }
    return QFileInfo(_destination).size();
}
