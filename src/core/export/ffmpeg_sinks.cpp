// FFmpeg's palette filters as the GIF's sink: split, palettegen over the whole stretch and paletteuse, then
// FFmpeg's GIF encoder. Without a grade they follow the retiming in the same chain, scaling first; with one,
// every retimed frame is graded by the preview's `render` on the way into a chain of their own.
#include "core/export/export_sink.h"

#include "core/export/ffmpeg_gif_writer.h"

#include <algorithm>

namespace {

using av::FilterChain;

// reverse (when asked), split, palettegen on one branch and paletteuse on the other, buffersink.
AVFilterContext* palette(FilterChain& chain, AVFilterContext* end, const encoder::Settings& s)
{
    if (s.reverse)
        end = chain.then(end, "reverse");
    AVFilterContext* split = chain.then(end, "split");
    AVFilterContext* use = chain.add("paletteuse", QStringLiteral("dither=%1:diff_mode=rectangle").arg(s.dither()));
    AVFilterContext* gen = chain.add("palettegen", QStringLiteral("stats_mode=diff:max_colors=%1").arg(s.colors()));
    FilterChain::link(split, 0, use, 0);
    FilterChain::link(split, 1, gen, 0);
    FilterChain::link(gen, 0, use, 1);
    return chain.then(use, "buffersink");
}

// The retimed frames, scaled, through the palette filters in the retiming chain itself: no frame leaves FFmpeg.
class PaletteSink : public GifSink {
public:
    explicit PaletteSink(const SinkOrder& order)
        : _writer(order.destination, order.size, order.timing), _size(order.size), _settings(order.settings),
          _written(order.written)
    {
    }

    AVFilterContext* end_chain(FilterChain& chain, AVFilterContext* retimed) override
    {
        AVFilterContext* end =
            chain.then(retimed, "scale", QStringLiteral("%1:%2:flags=lanczos").arg(_size.width()).arg(_size.height()));
        return palette(chain, end, _settings);
    }

    void take(int, AVFrame* frame) override { write(frame); }

    // From here on every frame out is counted.
    void ends_at(double seconds) override
    {
        _writer.end_at(seconds);
        _counting = true;
    }

    void end_pass(int) override {}
    void finish() override { _writer.finish(); }
    void commit() override { _writer.commit(); }

protected:
    // Each frame out of the palette stage is re-timed to one output interval and written.
    void write(AVFrame* frame)
    {
        _writer.write(frame);
        _written(_counting);
    }

    av::GifWriter _writer;
    const QSize _size;
    const encoder::Settings _settings;

private:
    const GifSink::Written _written;
    bool _counting = false;
};

// Every retimed frame graded exactly as the preview draws it, at the GIF's size, into palette filters of their
// own; the retiming chain before only changes speed and rate, so only frames that reach the GIF are graded.
class GradedPaletteSink : public PaletteSink {
public:
    explicit GradedPaletteSink(const SinkOrder& order) : PaletteSink(order), _grade(*order.grade) {}

    AVFilterContext* end_chain(FilterChain& chain, AVFilterContext* retimed) override
    {
        _baked.emplace();
        AVFilterContext* source = _baked->add(
            "buffer", av::buffer_options(_size.width(), _size.height(), AV_PIX_FMT_RGB24, {1, 1000000}));
        _baked->set_ends(source, palette(*_baked, source, _settings));
        _baked->configure();
        return chain.then(retimed, "buffersink");
    }

    void take(int, AVFrame* frame) override
    {
        bake(frame);
        drain();
    }

    void end_pass(int) override
    {
        _baked->close(_next_pts);
        drain();
    }

private:
    void bake(const AVFrame* picture)
    {
        const QImage graded = grade::render(av::to_rgb888(picture), _grade, _size.width(), _size.height())
                                  .convertToFormat(QImage::Format_RGB888);
        av::Frame out = av::make_frame();
        out->format = AV_PIX_FMT_RGB24;
        out->width = graded.width();
        out->height = graded.height();
        av::check(av_frame_get_buffer(out.get(), 0));
        for (int y = 0; y < graded.height(); ++y)
            std::copy_n(graded.constScanLine(y), graded.width() * 3, out->data[0] + y * out->linesize[0]);
        // Only increasing: the writer re-times every frame.
        out->pts = _next_pts;
        _next_pts += 1000;
        _baked->push(out.get());
    }

    void drain()
    {
        while (_baked->pull(_pulled.get())) {
            write(_pulled.get());
            av_frame_unref(_pulled.get());
        }
    }

    const grade::Grade _grade;
    std::optional<FilterChain> _baked;  // from the graded pictures to the palette
    av::Frame _pulled = av::make_frame();
    std::int64_t _next_pts = 0;
};

}  // namespace

std::unique_ptr<GifSink> make_ffmpeg_sink(const SinkOrder& order)
{
    if (order.grade)
        return std::make_unique<GradedPaletteSink>(order);
    return std::make_unique<PaletteSink>(order);
}
