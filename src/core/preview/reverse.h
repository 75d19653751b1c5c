// The reverse playback cache: one forward decode of a clip range into pictures held in memory, so that
// the range can be shown backwards one picture per tick. Memory stays within BUDGET: the pictures
// shrink first, and when the range is still too long only its end, nearest OUT, is kept.
#pragma once

#include "core/base/error.h"
#include "core/av/media.h"
#include "core/base/worker.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

class ReverseSignals : public WorkerSignals {
    Q_OBJECT

signals:
    void progress(qint64 done, qint64 total);
    // The build is over; `count` pictures are held (fewer than asked when the file ended early, maybe 0).
    void ready(qint64 count);
    // `text` is the worker's report; `words` the same in the window's texts, when it has them.
    void failed(const QString& text, const vellumo::Words& words);
};

class ReverseCache : public WorkerHandle<ReverseSignals> {
public:
    static constexpr std::int64_t BUDGET = 367001600;  // bytes of pictures, at 3 bytes a pixel
    static constexpr int MIN_WIDTH = 360;              // pictures shrink no narrower for the budget

    struct Plan {
        int width;
        int height;
        std::int64_t keep;  // how many frames of the range fit
    };
    // Picture size and frame count for `frames` frames asked at width × height.
    static Plan plan(int width, int height, std::int64_t frames);

    // The range first … last (clip frames, both kept) of `path`, whose frame table is `pts` (may be
    // empty: frames are then found by index ÷ fps and numbered on by count; fps 0 counts as 25), at
    // the size `plan` allows for width × height.
    ReverseCache(const QString& path, media::PtsTable pts, double fps, std::int64_t first, std::int64_t last,
                 int width, int height);

    // Decodes on a thread of its own that is never joined. `cancel` stops it before its next frame.
    void start();

    int width() const { return _width; }
    int height() const { return _height; }
    std::int64_t first() const { return _first; }
    std::int64_t last() const { return _last; }
    // Frames left out at the start of the range for the budget.
    std::int64_t dropped() const { return _dropped; }

    // Pictures held so far; grows while the thread runs.
    std::int64_t count() const;
    // The picture in `slot` (0 is `first`), null outside 0 … count − 1. Safe while the thread appends.
    QImage frames(std::int64_t slot) const;
    // Slot of a clip frame, clamped to the pictures held.
    std::int64_t index_of(std::int64_t frame) const;
    // Clip frame of a slot, clamped to the pictures held.
    std::int64_t frame_at(std::int64_t slot) const;

private:
    struct Shared;  // the pictures and flags both threads touch; the thread keeps them alive

    int _width;
    int _height;
    std::int64_t _first;
    std::int64_t _last;
    std::int64_t _dropped;
    std::shared_ptr<Shared> _shared;
};
