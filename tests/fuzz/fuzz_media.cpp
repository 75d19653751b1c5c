// libFuzzer harness: any bytes as a video file through the probe, the frame table and a short export.
// Nothing may crash, hang, leak or trip a sanitizer; failures must come back as errors.
#include "core/base/error.h"
#include "core/export/export_thread.h"
#include "core/av/media.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/log.h>
}

namespace {

// One file per fuzzing process, rewritten for every input, in memory where the system offers it (/dev/shm):
// the engine reads paths, as the program does. The folder goes when the process ends.
const QString& scratch(const char* name)
{
    static const QTemporaryDir folder(
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/vellumo-fuzz-XXXXXX"));
    static QHash<QString, QString> paths;
    QString& path = paths[QLatin1String(name)];
    if (path.isEmpty())
        path = folder.filePath(QLatin1String(name));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    av_log_set_level(AV_LOG_QUIET);
    // One thread a decoder: thread start-ups would cost more than the tiny inputs, and a run takes one path.
    av_cpu_force_count(1);
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString& source = scratch("input.bin");
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                                                 static_cast<qint64>(size))
        return 0;
    file.close();

    media::MediaInfo info;
    try {
        info = media::probe(source);
    } catch (const vellumo::Error&) {
        return 0;
    }
    const media::PtsTable pts = media::probe_pts(source);
    (void)media::frame_count(info, pts);

    encoder::Settings settings;
    settings.fps = 8;
    settings.width = 32;
    settings.height = 18;
    settings.quality = 30;
    // Both GIF engines, by the input's length: a mutation that grows or shrinks it tries the other one.
    settings.engine = size % 2 == 0 ? encoder::Engine::ffmpeg : encoder::Engine::vellumo;
    {
        ExportThread job(source, scratch("output.gif"), 0.0, 0.3, settings);
        job.set_threads(1);
        job.run();  // reports through its signals; nobody listens
    }
    QFile::remove(scratch("output.gif"));
    // Carriers go with deleteLater; without an event loop they go here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
