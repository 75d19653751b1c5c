// Timing the playback engine from the outside, as its client sees it: from a command to the frame it
// delivers. Every delivered frame is checked to be the one asked for.
#pragma once

#include "core/preview/playback.h"
#include "measure.h"

#include <chrono>
#include <memory>
#include <thread>

namespace measure {

// The frame of `generation`, skipping stale ones.
inline PlaybackFrame wait_for(PlaybackEngine& engine, int generation)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (std::optional<PlaybackFrame> frame = engine.take_frame()) {
            if (frame->generation == generation)
                return std::move(*frame);
        } else if (timer.elapsed() > 60000) {
            fail(QStringLiteral("the engine delivered nothing"));
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
}

// Milliseconds from the seek command to its delivered frame.
inline double engine_seek_ms(PlaybackEngine& engine, std::int64_t index)
{
    QElapsedTimer timer;
    timer.start();
    const PlaybackFrame frame = wait_for(engine, engine.seek(index));
    const double elapsed = ms(timer);
    if (frame.index != index || frame.image.size() != QSize(engine.out_w(), engine.out_h()))
        fail(QStringLiteral("asked for frame %1, got %2").arg(index).arg(frame.index));
    return elapsed;
}

// An engine on `clip` with its file open and its decoder warm.
inline std::unique_ptr<PlaybackEngine> started_engine(const QString& clip, const media::PtsTable& pts, double rate,
                                                      QSize out)
{
    auto engine = std::make_unique<PlaybackEngine>(clip, pts, rate, out.width(), out.height());
    engine->start();
    engine_seek_ms(*engine, 0);
    return engine;
}

}  // namespace measure
