// libFuzzer harness: any bytes as a video file through the probe, the frame table and a short export.
// Nothing may crash, hang, leak or trip a sanitizer; failures must come back as errors.
#include "core/error.h"
#include "core/export_thread.h"
#include "core/media.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// One file per fuzzing process, rewritten for every input: the engine reads paths, as the program does.
const QString& scratch(const char* name)
{
    static const QString folder = [] {
        const QString path = QDir::temp().filePath(QStringLiteral("vellumo-fuzz-%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(path);
        return path;
    }();
    static QHash<QString, QString> paths;
    QString& path = paths[QLatin1String(name)];
    if (path.isEmpty())
        path = QDir(folder).filePath(QLatin1String(name));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    av_log_set_level(AV_LOG_QUIET);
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
    {
        ExportThread job(source, scratch("output.gif"), 0.0, 0.3, settings);
        job.run();  // reports through its signals; nobody listens
    }
    QFile::remove(scratch("output.gif"));
    // Carriers go with deleteLater; without an event loop they go here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
