// One export run to its end on the calling thread, for the benchmarks that need a GIF made.
#pragma once

#include "core/export/export_thread.h"
#include "measure.h"

#include <QFileInfo>

namespace measure {

// Exports `duration` seconds of `clip` from `start` into `gif` and returns its size; ends the benchmark
// when the export fails.
inline qint64 export_gif(const QString& clip, const QString& gif, double start, double duration,
                         const encoder::Settings& settings)
{
    ExportThread job(clip, gif, start, duration, settings);
    bool done = false;
    QObject::connect(job.sig(), &ExportSignals::done, [&done] { done = true; });
    job.run();
    if (!done)
        fail(QStringLiteral("no GIF of %1").arg(clip));
    return QFileInfo(gif).size();
}

}  // namespace measure
