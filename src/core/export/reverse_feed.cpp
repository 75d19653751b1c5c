#include "core/export/reverse_feed.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstdint>
#include <future>
#include <iterator>

namespace {

// Every eighth row of the first plane, FNV-1a: enough to tell two decoded pictures apart.
std::uint64_t fingerprint(const AVFrame* frame)
{
    std::uint64_t hash = 14695981039346656037ULL;
    const int width = std::max(0, av_image_get_linesize(static_cast<AVPixelFormat>(frame->format), frame->width, 0));
    for (int y = 0; y < frame->height; y += 8) {
        const std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < width; ++x) {
            hash ^= row[x];
            hash *= 1099511628211ULL;
        }
    }
    return hash;
}

std::int64_t bytes_of(const AVFrame* frame)
{
    std::int64_t bytes = 0;
    for (const AVBufferRef* buffer : frame->buf)
        if (buffer)
            bytes += static_cast<std::int64_t>(buffer->size);
    return bytes;
}

}  // namespace

ReverseFeed::ReverseFeed(AVRational time_base, double first, double start, double duration, std::int64_t budget)
    : _time_base(time_base), _first(first), _start(start), _duration(duration), _budget(budget)
{
}

void ReverseFeed::met(AVFrame* frame, std::int64_t time_stamp)
{
    _met.push_back(time_stamp);
    _prints.emplace(time_stamp, fingerprint(frame));
    // The frame's number, from 1, rides along in its opaque field, which every filter copies.
    frame->opaque = reinterpret_cast<void*>(static_cast<std::intptr_t>(_met.size()));
    _picture_bytes = std::max(_picture_bytes, bytes_of(frame));
}

void ReverseFeed::shown(const AVFrame* frame)
{
    const auto number = reinterpret_cast<std::intptr_t>(frame->opaque);
    if (number >= 1 && number <= static_cast<std::intptr_t>(_met.size()))
        _shown.push_back(_met[static_cast<std::size_t>(number - 1)]);
    else if (!_shown.empty())  // not one of the stretch's frames: none is made that way, but hold the last
        _shown.push_back(_shown.back());
}

double ReverseFeed::seconds(std::int64_t time_stamp) const
{
    return static_cast<double>(time_stamp) * av_q2d(_time_base) - _first;
}

void ReverseFeed::run(const Open& open, const std::function<void(AVFrame*)>& hand)
{
    _needed = _shown;
    std::sort(_needed.begin(), _needed.end());
    _needed.erase(std::unique(_needed.begin(), _needed.end()), _needed.end());
    const auto per_window = static_cast<std::size_t>(std::max<std::int64_t>(1, _budget / std::max<std::int64_t>(1, _picture_bytes)));
    const auto window_ending_at = [per_window](std::size_t high) { return Window{high - std::min(per_window, high), high}; };
    // The window before is decoded while this one's frames are handed out.
    const auto ahead = [this, &open](Window window) { return std::async(std::launch::async, [this, &open, window] { return load(open, window); }); };
    if (_needed.empty())
        return;

    std::size_t slot = _shown.size();
    av::Frame stand_in = av::make_frame();  // the frame handed out last, for a window that found none
    std::future<Held> next = ahead(window_ending_at(_needed.size()));
    for (std::size_t high = _needed.size(); high > 0;) {
        const Window window = window_ending_at(high);
        const Held held = next.get();
        high = window.low;
        if (high > 0)
            next = ahead(window_ending_at(high));
        for (; slot > 0 && _shown[slot - 1] >= _needed[window.low]; --slot) {
            const std::int64_t wanted = _shown[slot - 1];
            // A frame still missing is stood in for by the nearest one before it, as damage is forwards.
            auto found = held.find(wanted);
            if (found == held.end()) {
                found = held.lower_bound(wanted);
                if (found != held.begin())
                    found = std::prev(found);
            }
            AVFrame* frame = found != held.end() ? found->second.get() : stand_in.get();
            if (!frame->buf[0])
                continue;
            hand(frame);
            if (frame != stand_in.get()) {
                av_frame_unref(stand_in.get());
                av::check(av_frame_ref(stand_in.get(), frame));
            }
        }
    }
}

ReverseFeed::Held ReverseFeed::load(const Open& open, const Window& window)
{
    Held held;
    // A window that misses a picture, or decodes one otherwise, is decoded again the way the forward pass
    // was, from the stretch's own start, and so is every window after it: a seek that lands past damage
    // the forward pass decoded through, or a stream timed by its decoder's delay, which a seek can shift.
    if (!hold(open, window, _from_start || window.low == 0, held) && !_from_start && window.low > 0) {
        _from_start = true;
        held.clear();
        hold(open, window, true, held);
    }
    return held;
}

bool ReverseFeed::hold(const Open& open, const Window& window, bool from_stretch_start, Held& held)
{
    ++_windows;
    const auto begin = _needed.begin() + static_cast<std::ptrdiff_t>(window.low);
    const auto end = _needed.begin() + static_cast<std::ptrdiff_t>(window.high);
    const std::int64_t last = *(end - 1);
    std::unique_ptr<StretchFrames> stretch;
    if (from_stretch_start) {
        stretch = open(_start, _duration);
    } else {
        // From the frame met before the window's first: a filter that looks at a frame's neighbours (the
        // deinterlacer) then sees the one it saw forwards.
        const auto first = std::find(_met.begin(), _met.end(), *begin);
        const std::int64_t from = first == _met.begin() || first == _met.end() ? *begin : *std::prev(first);
        stretch = open(seconds(from), static_cast<double>(last + 1 - from) * av_q2d(_time_base));
    }
    std::int64_t bytes = 0;
    av::Frame frame = av::make_frame();
    while (stretch->next(frame.get())) {
        const std::int64_t time_stamp = stretch->time_stamp();
        if (time_stamp > last)
            break;
        const auto print = _prints.find(time_stamp);
        if (std::binary_search(begin, end, time_stamp) && held.find(time_stamp) == held.end() &&
            print != _prints.end() && print->second == fingerprint(frame.get())) {
            bytes += bytes_of(frame.get());
            held.emplace(time_stamp, std::move(frame));
            frame = av::make_frame();
        } else {
            av_frame_unref(frame.get());
        }
    }
    _most_held = std::max(_most_held, bytes);
    return held.size() == window.high - window.low;
}
