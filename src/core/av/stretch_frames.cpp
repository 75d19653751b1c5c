#include "core/av/stretch_frames.h"

#include <algorithm>
#include <cmath>

StretchFrames::StretchFrames(av::Source source, double start, double duration, double sampled_every,
                             std::function<void()> check)
    : _source(std::move(source)), _check(std::move(check))
{
    // The user's times count from the first frame.
    const double first = av::start_seconds(_source.stream);
    _start = first + start;
    _end = _start + duration;
    // At the first frame the file is where it was opened. A file that cannot seek (a raw stream, a
    // damaged index) stays there too and is decoded from its start up to the stretch.
    _seek_to = std::max(first, _start - 0.5);
    if (_seek_to > first && av::seek_seconds(_source, _seek_to) < 0) {
        // The failed attempt may have read on: back to the first byte, where the file was opened.
        av_seek_frame(_source.format.get(), -1, 0, AVSEEK_FLAG_BYTE);
        _seek_to = first;
    }

    const AVRational rate = _source.stream->avg_frame_rate;
    _rate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    _time_base = av_q2d(_source.stream->time_base);
    _origin = std::llround(_start / _time_base);
    _end_ts = std::llround(_end / _time_base);
    _frame_length = std::max<std::int64_t>(1, std::llround(1.0 / _rate / _time_base));
    _source.unneeded = unneeded(sampled_every);
    _held = advance();
}

std::function<bool(std::int64_t, std::int64_t)> StretchFrames::unneeded(double sampled_every) const
{
    // A frame that ends before the stretch begins cannot be on screen in it.
    const std::int64_t origin = _origin;
    const std::int64_t length = _frame_length;
    const auto ended = [origin, length](std::int64_t pts, std::int64_t duration) {
        return pts < origin && pts + (duration > 0 ? duration : length) <= origin;
    };
    if (sampled_every <= 0)
        return ended;
    if (!_source.intra_only)
        return [](std::int64_t, std::int64_t) { return true; };
    // Each sample with the source frames within a frame of it, whichever of them the rate filter picks.
    const double period = sampled_every / _time_base;
    const auto reach = static_cast<double>(length);
    return [ended, origin, period, reach](std::int64_t pts, std::int64_t duration) {
        const auto at = static_cast<double>(pts - origin);
        return ended(pts, duration) || std::abs(at - std::round(at / period) * period) > reach;
    };
}

bool StretchFrames::advance()
{
    while (av::next_frame(_source, _frame.get())) {
        _check();
        // A stream without time stamps is numbered on from the seek point at the source rate.
        _ts = _frame->best_effort_timestamp != AV_NOPTS_VALUE
                  ? _frame->best_effort_timestamp
                  : std::llround((_seek_to + static_cast<double>(_decoded) / _rate) / _time_base);
        ++_decoded;
        if (_ts >= _origin)
            return true;
        av_frame_unref(_before.get());
        av_frame_move_ref(_before.get(), _frame.get());
        _before_ts = _ts;
    }
    return false;
}

bool StretchFrames::next(AVFrame* out)
{
    if (_over)
        return false;
    if (!_held)
        _held = advance();
    // The stretch opens on the frame on screen at its start: the last one that began before it, unless one
    // begins right at it. Times count from the start of the stretch, so that this frame fills the rate
    // filter's first slot wherever the stretch begins.
    if (!_handed) {
        _handed = true;
        const std::int64_t length = _before->pkt_duration > 0 ? _before->pkt_duration : _frame_length;
        if (_before->buf[0] && (!_held || _ts > _origin) && _before_ts + length > _origin) {
            av_frame_move_ref(out, _before.get());
            out->pts = 0;
            return true;
        }
    }
    av_frame_unref(_before.get());
    if (_held && _ts < _end_ts) {
        _held = false;
        av_frame_move_ref(out, _frame.get());
        out->pts = _ts - _origin;
        return true;
    }
    _over = true;
    return false;
}
