/*
 * Builds and runs a libavfilter graph, passing FFmpeg's error codes to check(). The graph is built
 * with add, link and then, and must be configured before frames flow. set_ends has to name the
 * source and sink before push, close, pull or input, which use those pointers without testing
 * them. After close, the caller keeps pulling to collect what the filters still hold.
 */
#include "core/av/filter_graph.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace av {

FilterChain::FilterChain(int threads) : _graph(avfilter_graph_alloc())
{
    if (!_graph)
        throw vellumo::AvError(AVERROR(ENOMEM));
    // libavfilter wants the thread count set before the first filter is added.
    _graph->nb_threads = threads;
}

AVFilterContext* FilterChain::add(const char* filter, const QString& options)
{
    const AVFilter* kind = avfilter_get_by_name(filter);
    if (!kind)
        throw vellumo::AvError(error_text(AVERROR_FILTER_NOT_FOUND) + QStringLiteral(": ") + QLatin1String(filter));
    AVFilterContext* context = nullptr;
    // The running count keeps instance names distinct when a filter is used twice, as in scale_0
    // and scale_3.
    const QByteArray name = QByteArray(filter) + '_' + QByteArray::number(_count++);
    const QByteArray args = options.toUtf8();
    // The graph owns the new context, so callers must not free it or use it after the chain is
    // gone.
    check(avfilter_graph_create_filter(&context, kind, name.constData(), options.isEmpty() ? nullptr : args.constData(),
                                       nullptr, _graph.get()));
    return context;
}

void FilterChain::link(AVFilterContext* from, unsigned out, AVFilterContext* to, unsigned in)
{
    check(avfilter_link(from, out, to, in));
}

AVFilterContext* FilterChain::then(AVFilterContext* previous, const char* filter, const QString& options)
{
    AVFilterContext* next = add(filter, options);
    // Joins first pad to first pad; filters with more inputs or outputs need link() for the rest.
    link(previous, 0, next, 0);
    return next;
}

void FilterChain::configure()
{
    check(avfilter_graph_config(_graph.get(), nullptr));
}

void FilterChain::set_ends(AVFilterContext* source, AVFilterContext* sink)
{
    _source = source;
    _sink = sink;
}

void FilterChain::push(AVFrame* frame)
{
    check(av_buffersrc_add_frame_flags(_source, frame, AV_BUFFERSRC_FLAG_KEEP_REF));
}

void FilterChain::close(std::int64_t end_pts)
{
    // The push flag sends the end through the graph at once, not at the next request.
    check(av_buffersrc_close(_source, end_pts, AV_BUFFERSRC_FLAG_PUSH));
}

bool FilterChain::pull(AVFrame* frame)
{
    // False covers both "needs more input" and "ended", so a caller must know itself whether it
    // has called close.
    const int got = av_buffersink_get_frame(_sink, frame);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
        return false;
    check(got);
    return true;
}

QString buffer_options(int width, int height, int pix_fmt, AVRational time_base, AVRational aspect)
{
    // FFmpeg writes an unknown pixel aspect as 0/1; it is passed on as square.
    if (aspect.num <= 0 || aspect.den <= 0)
        aspect = {1, 1};
    return QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
        .arg(width)
        .arg(height)
        .arg(pix_fmt)
        .arg(time_base.num)
        .arg(time_base.den)
        .arg(aspect.num)
        .arg(aspect.den);
}

}  // namespace av
