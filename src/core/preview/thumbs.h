// The timeline's small pictures, made on a background thread and handed over one by one. Each costs
// one seek and the decoding on from the key frame before it to its own frame (at most
// `ThumbThread::MOST_FRAMES_ON`), never a sequential read. Failures are silent: a tile that could not be
// made stays empty.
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
    // Decoded on from a tile's key frame at most this many frames: a source with key frames far apart
    // costs a bounded time per tile (and the proxy, all key frames, replaces such tiles soon after).
    static constexpr int MOST_FRAMES_ON = 250;

    // Pictures of `height` pixels (at least 8, rounded down to even) for `jobs`, made in the order given.
    // `pts` is the file's frame table; a frame past it is found at its index ÷ `fps` seconds, as its key
    // frame there.
    ThumbThread(const QString& path, std::vector<std::int64_t> pts, double fps, int height, std::vector<ThumbJob> jobs);

    // Works on a thread of its own that is never joined. `cancel` stops it before its next job, and no
    // picture arrives after it, not even one on its way.
    void start();

    int height() const;

private:
    struct Shared;  // the jobs and flags; the thread keeps them alive

    std::shared_ptr<Shared> _shared;
};
