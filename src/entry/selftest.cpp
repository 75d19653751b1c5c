// "--selftest <file>": proves on this machine that the build probes video, reads its frame table and
// writes a GIF end to end.
#include "console.h"
#include "core/export/encoder.h"
#include "core/base/error.h"
#include "core/export/export_thread.h"
#include "core/av/media.h"
#include "core/base/numbers.h"
#include "modes.h"
#include "stop_signals.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace modes {

// Each step proves one part and prints its own line: probing, the frame table, then a short export
// into a temporary folder. Returns 0 when all worked, 2 when the source does not open or no GIF
// comes out, and 128 plus the signal number when stopped.
int selftest(const QString& path)
{
    stop_signals::Watch stop;
    media::MediaInfo info;
    try {
        info = media::probe(path);
    } catch (const vellumo::Error& error) {
        console::line(QStringLiteral("KHÔNG MỞ ĐƯỢC: ") + error.message());
        return 2;
    }
    console::line(QStringLiteral("%1: %2x%3 · %4 fps · %5")
                      .arg(info.name)
                      .arg(info.width)
                      .arg(info.height)
                      .arg(numbers::general(info.fps), info.codec_label()));
    // Read only to prove and report it; the export below is given the path, not this table.
    const media::PtsTable pts = media::probe_pts(path);
    console::line(QStringLiteral("đọc bảng pts OK — %1 frame").arg(media::frame_count(info, pts)));

    const encoder::Settings settings = encoder::PRESETS.back().settings(info.width, info.height);
    const QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("selftest.gif"));
    // At most one second is exported: a 0.4 second clip is taken whole, and a source that reports
    // no duration is tried with 1 second.
    const double duration = info.duration > 0 ? std::min(1.0, info.duration) : 1.0;
    ExportThread job(path, out, 0.0, duration, settings);
    QStringList failures;
    QObject::connect(job.sig(), &ExportSignals::failed, [&failures](const QString& message) { failures << message; });
    stop.watch(job);
    job.run();
    if (stop.received() != 0)
        return stop.stopped();  // the temporary folder goes with the return

    // A run that reported nothing but left no file counts as failed too; value(0, …) then supplies
    // the text.
    if (!failures.isEmpty() || !QFileInfo::exists(out)) {
        console::line(QStringLiteral("XUẤT GIF THẤT BẠI: ") + failures.value(0, QStringLiteral("không có file ra")));
        return 2;
    }
    const qint64 bytes = QFileInfo(out).size();
    QFile::remove(out);
    console::line(QStringLiteral("xuất GIF OK — %1x%2 @ %3 fps, %4 KB")
                      .arg(settings.width)
                      .arg(settings.height)
                      .arg(numbers::general(settings.fps))
                      .arg(numbers::round_half_even(static_cast<double>(bytes) / 1024.0)));
    return 0;
}

}  // namespace modes
