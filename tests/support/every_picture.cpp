/*
 * Gets the first picture of a clip out of each part of the program and measures it against a
 * reference made by the ffmpeg tool. of() probes the clip once and runs the makers one after
 * another; the threaded ones are started and waited for, with a time limit. A maker that gives
 * nothing leaves a null image under its name, which first_unlike() then reports. Files made on the
 * way get distinct names within the given folder, so that one result does not replace another.
 */
#include "every_picture.h"

#include "clips.h"
#include "core/av/av.h"
#include "core/export/export_thread.h"
#include "core/av/media.h"
#include "core/preview/playback.h"
#include "core/preview/proxy.h"
#include "core/preview/reverse.h"
#include "core/preview/thumbs.h"
#include "gif_reader.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <thread>

namespace every_picture {

namespace {

// The limit for each single wait, not for a whole set of pictures.
constexpr int WAIT_MS = 20000;
constexpr int TILE_HEIGHT = 62;

// Polls the engine, since frames are taken from it and not delivered by a signal. The loop ends at
// the first non-null image or at the deadline, and the engine is shut down either way.
QImage from_engine(const QString& clip, const media::PtsTable& pts, double fps, QSize size)
{
    PlaybackEngine engine(clip, pts, fps, size.width(), size.height());
    engine.start();
    const int generation = engine.seek(0);
    const QDeadlineTimer deadline(WAIT_MS);
    QImage image;
    while (image.isNull() && !deadline.hasExpired()) {
        // Only a frame with the generation that seek() returned counts; others are taken and
        // thrown away.
        if (auto frame = engine.take_frame(); frame && frame->generation == generation)
            image = frame->image;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine.shutdown();
    return image;
}

QImage tile(const QString& clip)
{
    ThumbThread worker(clip, media::probe_pts(clip), 25.0, TILE_HEIGHT, {{0, 0}});
    // The spy is connected before the worker starts, so that an early signal is not missed. The
    // tile's picture is the signal's second argument.
    QSignalSpy ready(worker.sig(), &ThumbSignals::ready);
    worker.start();
    if (!ready.wait(WAIT_MS))
        return {};
    return ready.first().at(1).value<QImage>();
}

// Here the signal only tells that the cache is ready; the picture is then read from the cache
// itself.
QImage reversed(const QString& clip, const media::PtsTable& pts, double fps, QSize size)
{
    ReverseCache cache(clip, pts, fps, 0, 2, size.width(), size.height());
    QSignalSpy ready(cache.sig(), &ReverseSignals::ready);
    cache.start();
    if (!ready.wait(WAIT_MS))
        return {};
    return cache.frames(0);
}

// The clip's full name stays in the proxy's name, so a.mp4 gives "proxy of a.mp4.mov" and cannot
// collide with the proxy of a.mkv. The finished file is decoded with time stamps probed from the
// proxy, not with those of the source clip.
QImage through_proxy(const QString& clip, const QString& folder, std::int64_t frames)
{
    const QString destination = QFileInfo(folder + QStringLiteral("/proxy of ") + QFileInfo(clip).fileName()).filePath()
                                + QStringLiteral(".mov");
    ProxyBuilder builder(clip, destination, frames);
    QSignalSpy ready(builder.sig(), &ProxySignals::ready);
    builder.start();
    if (!ready.wait(WAIT_MS))
        return {};
    return media::frame_image(destination, media::probe_pts(destination), 0);
}

// The engine's number in the file name keeps the GIFs of the two engines apart.
QImage gif(const QString& clip, const QString& folder, QSize size, encoder::Engine engine)
{
    return first_gif_frame(
        clip, folder + QStringLiteral("/%1 %2.gif").arg(QFileInfo(clip).completeBaseName()).arg(int(engine)), size,
        engine);
}

}  // namespace

// Calls run() directly, so the export happens on the calling thread and has ended when the spy is
// checked, with no event loop needed. At 25 frames a second, 0.2 s is five frames, of which only
// the first is returned. A GIF that cannot be decoded also gives a null image.
QImage first_gif_frame(const QString& clip, const QString& gif, QSize size, encoder::Engine engine)
{
    encoder::Settings settings;
    settings.fps = 25;
    settings.width = size.width();
    settings.height = size.height();
    settings.quality = 100;
    settings.engine = engine;
    ExportThread job(clip, gif, 0.0, 0.2, settings);
    QSignalSpy done(job.sig(), &ExportSignals::done);
    job.run();
    if (done.count() != 1)
        return {};
    const gif_reader::Gif read = gif_reader::read(gif);
    return read.frames.isEmpty() ? QImage() : read.frames.first();
}

QSize probed(const QString& clip)
{
    const media::MediaInfo info = media::probe(clip);
    return {info.width, info.height};
}

// The makers work at different sizes: the view, the reverse cache and the GIFs get half the probed
// size passed through av::even_size, and the tile has a fixed height. Comparing them therefore
// needs the scaling in first_unlike().
QList<Picture> of(const QString& clip, const QString& folder)
{
    const media::MediaInfo info = media::probe(clip);
    const media::PtsTable pts = media::probe_pts(clip);
    const QSize shown(info.width, info.height);
    const QSize half(av::even_size(shown.width() / 2), av::even_size(shown.height() / 2));
    return {
        {QStringLiteral("capture"), media::frame_image(clip, pts, 0, info.fps)},
        {QStringLiteral("view"), from_engine(clip, pts, info.fps, half)},
        {QStringLiteral("tile"), tile(clip)},
        {QStringLiteral("reverse cache"), reversed(clip, pts, info.fps, half)},
        {QStringLiteral("proxy"), through_proxy(clip, folder, media::frame_count(info, pts))},
        {QStringLiteral("FFmpeg's GIF"), gif(clip, folder, half, encoder::Engine::ffmpeg)},
        {QStringLiteral("Vellumo's GIF"), gif(clip, folder, half, encoder::Engine::vellumo)},
    };
}

// `input_options` go before -i because ffmpeg applies them to the input that follows. The hash of
// filters and options in the PNG's name lets one clip be rendered in several ways within the same
// folder.
QImage by_ffmpeg(const QString& clip, const QString& folder, const QString& filters, const QStringList& input_options)
{
    const QString png = folder + QStringLiteral("/") + QFileInfo(clip).completeBaseName() +
                        QString::number(qHash(filters + input_options.join(QLatin1Char(' ')))) + QStringLiteral(".png");
    QStringList args = input_options + QStringList{QStringLiteral("-i"), clip};
    if (!filters.isEmpty())
        args << QStringLiteral("-vf") << filters;
    const QString failure = clips::ffmpeg(args + QStringList{QStringLiteral("-frames:v"), QStringLiteral("1"), png});
    if (!failure.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("ffmpeg failed: ") + failure), __FILE__, __LINE__);
    return QImage(png).convertToFormat(QImage::Format_RGB888);
}

// `reference` must not be null, as its height is a divisor. Pictures are checked in list order and
// the first failure ends the search, so later ones may differ too.
QString first_unlike(const QList<Picture>& pictures, const QImage& reference, double tolerance)
{
    const double shape = static_cast<double>(reference.width()) / reference.height();
    for (const Picture& picture : pictures) {
        if (picture.image.isNull())
            return picture.maker + QStringLiteral(": no picture");
        // The width is compared with the one the reference's shape gives at this height. With a
        // 1920×1080 reference a picture 62 high should be about 110.2 wide: 110 passes, while 108
        // is 2.2 off and fails.
        const QSize size = picture.image.size();
        // Sizes are rounded to even pixels on the way.
        if (std::abs(size.height() * shape - size.width()) > 2.0)
            return picture.maker + QStringLiteral(": %1×%2 is not the shape of %3×%4")
                                       .arg(size.width())
                                       .arg(size.height())
                                       .arg(reference.width())
                                       .arg(reference.height());
        // The reference is scaled to the picture and not the reverse, so the maker's own pixels
        // are compared untouched and both have the size equality mean_difference() needs.
        const QImage expected = reference.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = clips::mean_difference(picture.image, expected);
        if (difference > tolerance)
            return picture.maker + QStringLiteral(": %1 levels from the reference").arg(difference);
    }
    return {};
}

}  // namespace every_picture
