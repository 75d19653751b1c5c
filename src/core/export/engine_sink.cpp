// Vellumo's engine as the GIF's sink: the retimed frames are handed over as they come and made into
// pictures (converted, and graded as the preview draws them when there is a grade) on the engine's threads.
#include "core/export/export_sink.h"

#include "core/gif/gif_memory.h"

#include <QImage>

namespace {

class EngineSink : public GifSink {
public:
    explicit EngineSink(const SinkOrder& order)
        : _size(order.size),
          _grade(order.grade),
          _reverse(order.settings.reverse),
          _engine(order.destination, order.size, engine_options(order.settings), order.frames, order.timing,
                  order.threads - 1)
    {
        _engine.on_written([written = order.written] { written(true); });
    }

    int passes() const override { return _engine.passes(); }
    // A reversed stretch too long to spool is read again from its end.
    bool backwards() const override { return _reverse && _engine.passes() > 1; }

    // The palette pass of a forward export looks at a sample of the stretch.
    std::int64_t skims_every(int pass) const override
    {
        return pass == 0 && _engine.passes() > 1 ? _engine.sampled_every() : 0;
    }

    AVFilterContext* end_chain(av::FilterChain& chain, AVFilterContext* retimed) override
    {
        return chain.then(retimed, "buffersink");
    }

    // The engine converts the frame on one of its threads if the pass needs it.
    void take(int pass, AVFrame* retimed) override
    {
        std::shared_ptr<AVFrame> frame(av_frame_clone(retimed), [](AVFrame* f) { av_frame_free(&f); });
        if (!frame)
            throw vellumo::AvError(AVERROR(ENOMEM));
        _engine.take(pass, [this, frame] { return picture(frame.get()); });
    }

    void ends_at(double seconds) override { _seconds = seconds; }
    void end_pass(int pass) override { _engine.end_pass(pass); }

    void finish() override
    {
        _engine.end_at(_seconds);
        _engine.finish();
    }

    void commit() override { _engine.commit(); }

private:
    QImage picture(const AVFrame* retimed) const { return engine_picture(retimed, _size, _grade); }

    const QSize _size;
    const std::optional<grade::Grade> _grade;
    const bool _reverse;
    double _seconds = 0;
    gif::Engine _engine;  // last: its threads, which make pictures from the members above, end first
};

}  // namespace

QImage engine_picture(const AVFrame* retimed, QSize size, const std::optional<grade::Grade>& grade)
{
    thread_local av::RgbConverter converter;
    if (!grade)
        return converter.convert(retimed, size);
    return grade::render(converter.convert(retimed), *grade, size.width(), size.height())
        .convertToFormat(QImage::Format_RGB888);
}

gif::Options engine_options(const encoder::Settings& settings)
{
    gif::Options options;
    options.reverse = settings.reverse;
    options.colours = settings.palette_size();
    options.flat_colours = settings.flat_palette_size();
    options.stillness = settings.stillness();
    options.grain = settings.grain();
    options.error_budget = settings.error_budget();
    return options;
}

std::unique_ptr<GifSink> make_engine_sink(const SinkOrder& order)
{
    gif::require_memory(order.size, order.threads - 1);
    return std::make_unique<EngineSink>(order);
}
