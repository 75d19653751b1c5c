/*
 * Makes GIF fixtures by rendering a numbered MP4 beside the target, running the exporter on it and
 * deleting the MP4. Only the first GIF of a set is exported; the others are file copies, so their
 * frames are identical and a whole set costs one export.
 */
#include "board_gifs.h"

#include "core/export/export_thread.h"
#include "support/clips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace board_gifs {

QString make(const QString& path, QSize size, int frames)
{
    const QString source = QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".src.mp4"));
    clips::Spec spec;
    spec.frames = frames;
    spec.rate = QStringLiteral("10");
    spec.size = size;
    clips::numbered(source, spec);
    encoder::Settings settings;
    settings.fps = 10;
    settings.width = size.width();
    settings.height = size.height();
    settings.quality = 60;
    // Clip and export both run at 10 frames a second, so the end time is frames / 10.0: 6 frames
    // give 0.6 s.
    auto worker = std::make_shared<ExportThread>(source, path, 0.0, frames / 10.0, settings);
    QString failure;
    QObject::connect(worker->sig(), &ExportSignals::failed, [&failure](const QString& message) { failure = message; });
    worker->run();
    QFile::remove(source);
    // A failure aborts the whole test program, so callers use the returned path without checking
    // it.
    if (!failure.isEmpty() || !QFileInfo::exists(path))
        qFatal("the export worker made no GIF: %s", qPrintable(failure));
    return path;
}

board::Clip clip_for(const QString& path, const QString& spec)
{
    board::Clip clip;
    clip.path = QFileInfo(path).absoluteFilePath();
    clip.name = QFileInfo(path).fileName();
    clip.size = QFileInfo(path).size();
    clip.spec = spec;
    return clip;
}

QList<board::Clip> many(const QString& folder, int count, QSize size)
{
    const QString first = make(QDir(folder).filePath(QStringLiteral("clip_1.gif")), size);
    QList<board::Clip> clips{clip_for(first)};
    for (int i = 2; i <= count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("clip_%1.gif").arg(i));
        QFile::copy(first, path);
        clips.append(clip_for(path));
    }
    return clips;
}

}  // namespace board_gifs
