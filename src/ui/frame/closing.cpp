// The window's housekeeping at both ends of a run. Closing stops every worker the window owns without waiting on
// any of them and empties the cache folder, so no preview, proxy or clipboard copy outlives the run; shortly after
// start a sweep removes what a crash or a kill left there.
#include "ui/main_window.h"

#include "core/base/leftovers.h"
#include "platform/clipboard.h"
#include "platform/settings.h"
#include "ui/batch/batch_panel.h"
#include "ui/output/ahead_build.h"
#include "ui/output/size_prediction.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace app {

namespace {

constexpr qint64 STALE_SECS = 86400;

// Whether `path` lies in `folder`, by their canonical forms; false when either cannot be resolved.
bool inside(const QString& path, const QString& folder)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString dir = QFileInfo(folder).canonicalFilePath();
    return !file.isEmpty() && !dir.isEmpty() && file.startsWith(dir + QLatin1Char('/'));
}

// When an entry itself was last changed: for a link, the link's own time, so a link is judged and removed as
// what it is and never through the file it points to.
QDateTime changed_at(const QFileInfo& entry)
{
#ifndef Q_OS_WIN
    struct stat own {};
    if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &own) == 0)
        return QDateTime::fromSecsSinceEpoch(own.st_mtime);
#endif
    return entry.lastModified();
}

}  // namespace

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (export_thread)
        export_thread->cancel();
    if (_batch_thread)
        _batch_thread->cancel();
    for (const std::shared_ptr<ExportThread>& abandoned : _bo_lai)
        abandoned->cancel();
    _prediction->cancel();
    _ahead->stop();
    _thumbs.reset();
    batch->dong_luong();
    _drop_reverse();
    if (engine)
        engine->shutdown();
    _cleanup_on_quit();
    QMainWindow::closeEvent(event);
}

void MainWindow::_cleanup_on_quit()
{
    _stop_proxy();
    const QString cache = settings::folders().CACHE_DIR;
    // The file on the clipboard is about to go: a paste must give nothing rather than a missing file.
    const QString held = clipboard::current_file();
    if (!held.isEmpty() && inside(held, cache))
        clipboard::clear();

    const QDir folder(cache);
    if (!folder.isReadable())
        return;
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::System | QDir::Hidden)) {
        const QString name = entry.fileName();
        if (name.startsWith(QStringLiteral("proxy_")) || name.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive))
            QFile::remove(entry.absoluteFilePath());
    }
    // What the cancelled builds were still writing: the process ends before they could remove it themselves.
    leftovers::sweep(cache);
}

void MainWindow::_sweep_cache()
{
    const QDir folder(QFileInfo(_preview_path).absolutePath());
    if (!folder.isReadable())
        return;
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-STALE_SECS);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (changed_at(entry) < stale)
            QFile::remove(entry.absoluteFilePath());
    }
}

}  // namespace app
