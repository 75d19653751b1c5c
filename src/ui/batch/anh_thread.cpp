/*
 * Fetches a poster for each video in turn on a worker thread and posts it to the carrier, which
 * emits it. The stop flag is checked between videos, and xong follows the last picture even after
 * a stop.
 */
#include "anh_thread.h"

#include "core/av/media.h"
#include "platform/settings.h"

#include <QDir>
#include <QFileInfo>

namespace batch {

namespace {

QImage poster(const QString& video)
{
    const QString stored = settings::thumb_path(video);
    if (QFileInfo::exists(stored))
        return QImage(stored);
    QImage picture;
    try {
        picture = media::thumbnail(video);
    } catch (const std::exception&) {
        return {};
    }
    // A decoded frame that cannot be saved also counts as no thumbnail.
    if (picture.isNull() || !QDir().mkpath(QFileInfo(stored).absolutePath()) || !picture.save(stored, "PNG"))
        return {};
    return picture;
}

}  // namespace

void AnhThread::start()
{
    // The lambda copies the list and the shared handles, so the loop reads no member of this
    // object.
    WorkerHandle::start([videos = _videos, flags = _flags, carrier = _carrier] {
        for (const QString& video : videos) {
            if (flags->stop)
                break;
            const QImage picture = poster(video);
            carrier->post([carrier = carrier.get(), video, picture] { emit carrier->co_anh(video, picture); });
        }
        flags->running = false;
        carrier->post([carrier = carrier.get()] { emit carrier->xong(); });
    });
}

}  // namespace batch
