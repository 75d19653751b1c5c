// A reversed export's frames, last first, in bounded memory and without a temporary file. The forward pass
// (the one that builds the palette) notes which source frame each GIF frame shows; then the stretch is
// decoded again a window at a time from its end, each window holding at most a budget of decoded pictures,
// and its GIF frames are handed out last first. The frames are exactly those of the forward pass.
#pragma once

#include "core/av/av.h"
#include "core/av/stretch_frames.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class ReverseFeed {
public:
    // Decoded pictures one window holds, in bytes (a window holds one picture at least); two windows are
    // held at once, the one handed out and the one before it, decoded meanwhile. A window costs one seek
    // and the decoding from the key frame before it.
    static constexpr std::int64_t BUDGET = 64LL << 20;

    // The stretch the export was asked for, in seconds from the first frame, of a stream in `time_base`
    // whose first frame is at `first` seconds.
    ReverseFeed(AVRational time_base, double first, double start, double duration, std::int64_t budget = BUDGET);

    // The forward pass: each frame the stretch hands out, in order, with its source time stamp. Marks the
    // frame, so that `shown` knows it again after the speed and rate filters.
    void met(AVFrame* frame, std::int64_t time_stamp);
    // Each GIF frame in order: a frame `met` marked, or one the filters made from it.
    void shown(const AVFrame* frame);

    // The stretch from `start` for `duration` seconds from the first frame, decoded up to its start.
    using Open = std::function<std::unique_ptr<StretchFrames>(double start, double duration)>;
    // Hands out every GIF frame the forward pass showed, last first.
    void run(const Open& open, const std::function<void(AVFrame*)>& hand);

    // Windows decoded, and the most bytes of pictures any of them held.
    int windows() const { return _windows; }
    std::int64_t most_held() const { return _most_held; }

private:
    struct Window {
        std::size_t low;   // the window's needed frames: _needed[low, high)
        std::size_t high;
    };
    // Pictures of one window, by time stamp.
    using Held = std::map<std::int64_t, av::Frame>;
    Held load(const Open& open, const Window& window);
    // Decodes the window's pictures into `held`; false when one of them was not met as it was forwards.
    bool hold(const Open& open, const Window& window, bool from_stretch_start, Held& held);
    double seconds(std::int64_t time_stamp) const;

    AVRational _time_base;
    double _first;
    double _start;
    double _duration;
    std::int64_t _budget;
    std::vector<std::int64_t> _met;    // time stamps of the frames the stretch handed out, in order
    std::vector<std::int64_t> _shown;  // the source frame of each GIF frame, in order
    std::vector<std::int64_t> _needed; // the distinct frames shown, in order
    std::map<std::int64_t, std::uint64_t> _prints;  // a fingerprint of each picture met, by time stamp
    std::int64_t _picture_bytes = 0;   // the largest decoded picture met
    bool _from_start = false;          // windows are decoded from the stretch's start
    int _windows = 0;
    std::int64_t _most_held = 0;
};
