// The frames of a stretch of a source, [start, start + duration), in the order they are shown. Making one
// seeks to the key frame before the stretch and decodes up to its first frame, skipping the pictures that
// no other refers to while they are of no use to it; that is the slow part of starting, so it may run on
// a thread of its own ahead of time.
#pragma once

#include "core/av/av.h"

#include <cstdint>
#include <functional>

class StretchFrames {
public:
    // `start` and `duration` in seconds from the first frame. `sampled_every` (seconds, 0: every frame)
    // skims: only one frame in each such span is looked at, so no picture that others do not refer to is
    // decoded at all, and in a stream whose frames stand alone only those at the samples are. `check` runs
    // for each frame decoded and may throw to stop.
    StretchFrames(av::Source source, double start, double duration, double sampled_every, std::function<void()> check);

    // The stretch's next frame, timed from the stretch's start in the source's time base; false after the
    // last. The first is the frame on screen at the start (a viewer's frame there), the others every frame
    // that begins before the end.
    bool next(AVFrame* out);

    av::Source& source() { return _source; }
    // Whether a frame at or past the end was met: the stretch lasts to its end, not only to its last
    // frame's own end.
    bool reached_end() const { return _over && _held; }
    // One source frame at the stream's average rate, in its time base.
    std::int64_t frame_length() const { return _frame_length; }

private:
    // Decodes on to a frame that is not before the stretch, keeping the last one that is; false at the
    // stream's end.
    bool advance();
    // Pictures the stretch has no use for, by their packets' time stamp and duration.
    std::function<bool(std::int64_t, std::int64_t)> unneeded(double sampled_every) const;

    av::Source _source;
    std::function<void()> _check;
    double _start = 0;  // in stream time, seconds
    double _end = 0;
    double _seek_to = 0;
    double _rate = 25;  // source frames a second
    double _time_base = 0;
    std::int64_t _origin = 0;  // the stretch's start in the time base
    std::int64_t _end_ts = 0;  // and its end
    std::int64_t _frame_length = 1;
    std::int64_t _decoded = 0;
    av::Frame _frame = av::make_frame();  // decoded, not handed out yet
    std::int64_t _ts = 0;
    bool _held = false;
    av::Frame _before = av::make_frame();  // the last frame before the stretch
    std::int64_t _before_ts = 0;
    bool _handed = false;  // a frame of the stretch went out
    bool _over = false;
};
