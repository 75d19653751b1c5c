// The export worker under a size limit: the size target's sampled passes and tries are exports of their own,
// run one after the other on the worker's thread; the file that fits takes the destination's place only
// while this worker still owns it.
#include "core/base/claims.h"
#include "core/export/export_thread.h"
#include "core/base/file_checks.h"
#include "core/export/size_target.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

qint64 ExportThread::export_fitted()
{
    file_checks::require_safe_destination(_source, _destination);
    encoder::Settings wanted = _settings;
    wanted.max_bytes = 0;
    const auto encode = [this](const QString& path, double from, double length, const encoder::Settings& at) {
        ExportThread part(_source, path, from, length, at, _grade);
        part.set_threads(_threads);
        part._pause_of = &_paused;
        {
            const std::lock_guard lock(_part_lock);
            if (_cancel)
                throw vellumo::Error(QStringLiteral("đã huỷ"));
            _part = &part;
        }
        QString failure;
        vellumo::Words words;
        qint64 bytes = 0;
        const bool whole = length >= _duration;
        // Only the tries at the whole stretch move the bar; the sampled passes are short.
        QObject::connect(part.sig(), &ExportSignals::progress, [this, whole](int percent) {
            if (whole)
                emit_progress(std::min(99, percent));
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
        if (_cancel)
            throw vellumo::Error(QStringLiteral("đã huỷ"));
        if (!failure.isEmpty())
            throw vellumo::Error(failure.section(QStringLiteral(": "), 1), words);
        _written = part.frames_written();
        _damaged = part.frames_damaged();
        _gaps = part.gaps_closed();
        return std::int64_t(bytes);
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
