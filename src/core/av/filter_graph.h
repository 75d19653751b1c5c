// A small builder over libavfilter: add filters by name with their option string, link pads, configure,
// then push frames in at the source and pull them out at the sink.
#pragma once

#include "core/av/av.h"

#include <QString>

namespace av {

class FilterChain {
public:
    // `threads`: most threads a filter may slice its work over, 0 for FFmpeg's choice.
    explicit FilterChain(int threads = 0);

    // Adds a filter instance; throws AvError when the filter is missing or rejects its options.
    AVFilterContext* add(const char* filter, const QString& options = {});
    // Links output `out` of `from` to input `in` of `to`.
    static void link(AVFilterContext* from, unsigned out, AVFilterContext* to, unsigned in);
    // Adds `filter` and links the previous end of the chain to its first input; returns the new end.
    AVFilterContext* then(AVFilterContext* previous, const char* filter, const QString& options = {});
    void configure();

    void set_ends(AVFilterContext* source, AVFilterContext* sink);
    // Sends a frame, keeping the caller's reference.
    void push(AVFrame* frame);
    // Ends the stream at `end_pts` (in the source's time base): the end of the last frame, not its start,
    // so that a rate filter keeps the last frame.
    void close(std::int64_t end_pts);
    // Pulls the next frame into `frame`: true when one came out, false when none is ready or the graph ended.
    bool pull(AVFrame* frame);
    // The link out of the source: the size and format the chain was set up for.
    const AVFilterLink* input() const { return _source->outputs[0]; }

private:
    FilterGraph _graph;
    AVFilterContext* _source = nullptr;
    AVFilterContext* _sink = nullptr;
    int _count = 0;
};

// Option string of a `buffer` source for frames of this size and format in `time_base`.
QString buffer_options(int width, int height, int pix_fmt, AVRational time_base, AVRational aspect = {1, 1});

}  // namespace av
