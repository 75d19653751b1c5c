/*
 * Runs an export synchronously and reads files back whole, so that a test can check the outcome
 * directly.
 */
#include "support/export_runs.h"

#include "core/export/export_thread.h"

#include <QFile>

namespace export_runs {

QString finish(ExportThread& job)
{
    QString result = QStringLiteral("no end signal");
    // Both handlers are connected before run(), which emits on this thread; if neither fires, the
    // initial text remains.
    QObject::connect(job.sig(), &ExportSignals::done, [&] { result.clear(); });
    QObject::connect(job.sig(), &ExportSignals::failed, [&](const QString& message) { result = message; });
    job.run();
    return result;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace export_runs
