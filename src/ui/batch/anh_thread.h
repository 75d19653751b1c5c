// The batch rows' thumbnails, made on a thread of their own: a video seen before (by any column) reads its poster
// from the shared thumbnail folder; otherwise one frame is decoded and saved there. A failure skips the video.
#pragma once

#include "core/base/worker.h"

#include <QImage>
#include <QStringList>

namespace batch {

class AnhSignals : public WorkerSignals {
    Q_OBJECT

signals:
    // `picture` is null when no thumbnail could be made for `video`.
    void co_anh(const QString& video, const QImage& picture);
    void xong();
};

class AnhThread : public WorkerHandle<AnhSignals> {
public:
    explicit AnhThread(QStringList videos) : WorkerHandle("vellumo-anh"), _videos(std::move(videos)) {}
    void start();

private:
    QStringList _videos;
};

}  // namespace batch
