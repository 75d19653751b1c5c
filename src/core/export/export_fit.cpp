// The export worker under a size limit, and the readout's prediction: the size target's sampled passes and
// tries run one after the other on the worker's thread, made from the stretch's pictures decoded once at each frame rate and size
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
#include <QScopeGuard>
#include <atomic>
#include <cmath>
#include <future>
#include <optional>
#include <vector>

void ExportThread::cancel()
{
    // Never waits: a signal handler cancels the command-line export. When the worker holds the lock it is
    // just handing a part over, and it looks at the flag before and after running one.
    _cancel = true;
    _paused = false;
    _paused.notify_all();
    if (_part_lock.try_lock()) {
        if (_part)
            _part->cancel();
        _part_lock.unlock();
    }
}

void ExportThread::from_stores(const std::function<void(const size_target::Encode&)>& use)
{
    // Where the fitting checks for a cancel, a pause holds it too.
    const auto stopped = [this] {
        wait_while_paused();
        if (_cancel)
            throw vellumo::Error(QStringLiteral("đã huỷ"));
    };
    // One export of its own: a GIF, or the stretch's pictures kept in `store`. Its progress goes to
    // `progress`, on the thread it runs on.
    const auto run_part = [&](const QString& path, double from, double length, const encoder::Settings& at,
                              const std::shared_ptr<FrameStore>& store, const std::function<void(int)>& progress) {
        ExportThread part(_source, path, from, length, at, _grade);
        part.set_threads(_threads);
        part._store = store;
        part._pause_of = &_paused;
        {
            const std::lock_guard lock(_part_lock);
            stopped();
            _part = &part;
        }
        QString failure;
        vellumo::Words words;
        qint64 bytes = 0;
        QObject::connect(part.sig(), &ExportSignals::progress, progress);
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
        if (!store)
            _written = part.frames_written();
        _damaged = part.frames_damaged();
        _gaps = part.gaps_closed();
        return std::int64_t(bytes);
    };
    // The stretch is decoded once at each frame rate and size tried, on a thread of its own, and every try
    // at another quality made from its pictures as they come; the stores kept take at most
    // FrameStore::MOST_BYTES of the temporary folder, the oldest going first. A stretch too long for that is
    // exported from the source each time. One run at a time: a cancel reaches the one running.
    struct Kept {
        std::shared_ptr<FrameStore> store;
        std::shared_future<void> filled;
    };
    std::atomic<int> filling{0};  // the progress of the fill running
    std::vector<Kept> stores;  // after what the fills use, so that they end before it goes
    // Leaving, a fill still running is not waited out: it stops as cancelled.
    const auto stop_fills = qScopeGuard([this] {
        const std::lock_guard lock(_part_lock);
        if (_part)
            _part->cancel();
    });
    const auto all_filled = [&stores] {
        for (const Kept& kept : stores)
            kept.filled.wait();
    };
    const auto store_for = [&](const QString& path, const encoder::Settings& at) -> std::optional<Kept> {
        for (const Kept& kept : stores)
            if (kept.store->holds(at))
                return kept;
        if (at.engine != encoder::Engine::vellumo)
            return std::nullopt;
        const ExportThread plain(_source, path, _start, _duration, at, _grade);
        const QSize size = _grade ? _grade->out_size(at.width, at.height) : QSize(at.width, at.height);
        auto store = std::make_shared<FrameStore>(at, size, plain.timing(), plain.expected_frames());
        if (!store->has_room())
            return std::nullopt;
        all_filled();
        std::uint64_t taken = store->bytes();
        for (const Kept& kept : stores)
            taken += kept.store->bytes();
        while (!stores.empty() && taken > FrameStore::MOST_BYTES) {
            taken -= stores.front().store->bytes();
            stores.erase(stores.begin());
        }
        filling = 0;
        // Its own copy of the path: the name of a try that is gone by the time the fill ends.
        std::shared_future<void> filled = std::async(std::launch::async, [&, store, path, at] {
                                              try {
                                                  run_part(path, _start, _duration, at, store, [&filling](int percent) { filling = percent; });
                                              } catch (...) {
                                                  store->ended();
                                                  throw;
                                              }
                                              store->ended();
                                          }).share();
        stores.push_back({store, filled});
        return stores.back();
    };
    const auto encode = [&](const QString& path, double from, double length, const encoder::Settings& at) {
        const std::optional<Kept> kept = store_for(path, at);
        if (!kept) {
            all_filled();
            return run_part(path, from, length, at, nullptr, [this, length](int percent) {
                // Only the whole stretch moves the bar; the sampled passes are short.
                if (length >= _duration)
                    emit_progress(std::min(99, percent));
            });
        }
        const bool whole = length >= _duration;
        const auto first = static_cast<std::int64_t>(std::llround((from - _start) / at.played_speed() * at.fps));
        const std::int64_t count = whole ? -1 : size_target::frames_of(length, at);
        const leftovers::Registered registered(path);
        std::int64_t bytes = 0;
        std::int64_t made = 0;
        try {
            bytes = kept->store->make(path, at, _threads, first, count, [&](std::int64_t frames) {
                stopped();
                made = frames;
                // The decoding takes the bar's first share, the whole try the rest.
                const int decoded = filling * STORE_SHARE / 100;
                emit_progress(whole ? STORE_SHARE + static_cast<int>((99 - STORE_SHARE) * frames / std::max<std::int64_t>(1, kept->store->frames()))
                                    : decoded);
            });
        } catch (...) {
            kept->filled.wait();
            kept->filled.get();  // the fill's own failure first: it is why the pictures ran out
            throw;
        }
        if (whole) {
            // A whole try is complete only when the fill ended well.
            kept->filled.get();
            _written = made;
        }
        stopped();
        return bytes;
    };
    use(encode);
}

qint64 ExportThread::export_fitted()
{
    file_checks::require_safe_destination(_source, _destination);
    encoder::Settings wanted = _settings;
    wanted.max_bytes = 0;
    // Fitted beside the destination, then moved into place as one step while this worker owns it.
    const QFileInfo target(_destination);
    const QString fitted = target.absoluteDir().filePath(QStringLiteral(".%1.fitted.gif").arg(target.completeBaseName()));
    from_stores([&](const size_target::Encode& encode) {
        _fitted = size_target::fit(wanted, _settings.max_bytes, fitted, _start, _duration, encode);
    });
    // The GIF kept may be a sampled pass that made the whole stretch, not the last try.
    _written = std::int64_t(size_target::frame_bytes(fitted).size());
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

qint64 ExportThread::predict_size()
{
    encoder::Settings at = _settings;
    at.max_bytes = 0;
    std::int64_t bytes = 0;
    from_stores([&](const size_target::Encode& encode) {
        bytes = size_target::sampled_bytes(encode, _destination, _start, _duration, at);
    });
    return bytes;
}
