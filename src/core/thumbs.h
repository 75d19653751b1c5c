// The timeline's small pictures, made on a background thread and handed over one by one. Each costs
// one seek and one decoded frame (normally the key frame at or before the asked time), never a
// sequential read. Failures are silent: a tile that could not be made stays empty.
#pragma once

#include "worker.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class ThumbSignals : public WorkerSignals {
    Q_OBJECT

signals:
    void ready(int tile, const QImage& image);
};

struct ThumbJob {
    int tile;
    double seconds;
};

class ThumbThread : public WorkerHandle<ThumbSignals> {
public:
    // Pictures of `height` pixels (at least 8, rounded down to even) for `jobs`, made in the order given.
    ThumbThread(const QString& path, int height, std::vector<ThumbJob> jobs);

    // Works on a thread of its own that is never joined. `cancel` stops it before its next job, and no
    // picture arrives after it, not even one on its way.
    void start();

    int height() const;

private:
    struct Shared;  // the jobs and flags; the thread keeps them alive

    std::shared_ptr<Shared> _shared;
};
