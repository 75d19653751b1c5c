// The timeline's small pictures, made on a background thread and handed over one by one. Each shows its
// own frame: it costs one seek and the decoding on from the key frame before it, or, when the decoder
// already stands nearer, the decoding on from there; never a sequential read of the file. Failures are
// silent: a tile that could not be made stays empty.
#pragma once

#include "core/base/worker.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class ThumbSignals : public WorkerSignals {
    Q_OBJECT

signals:
    void ready(int tile, const QImage& image);
};

struct ThumbJob {
    int tile;
    std::int64_t frame;  // its picture: this frame of the file's frame table
};

class ThumbThread : public WorkerHandle<ThumbSignals> {
public:
    // Pictures of `height` pixels (at least 8, rounded down to even) for `jobs`, made in the order given.
    // `pts` is the file's frame table; a frame past it is found at its index ÷ `fps` seconds, as its key
    // frame there. A cancel ends a long decode between two pictures.
    ThumbThread(const QString& path, std::vector<std::int64_t> pts, double fps, int height, std::vector<ThumbJob> jobs);

    // Works on a thread of its own that is never joined. `cancel` stops it before its next job, and no
    // picture arrives after it, not even one on its way.
    void start();

    int height() const;

private:
    struct Shared;  // the jobs and flags; the thread keeps them alive

    std::shared_ptr<Shared> _shared;
};
