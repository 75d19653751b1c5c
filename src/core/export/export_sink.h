// Where an export's pictures become a GIF. The export pipeline decodes the stretch, retimes it to the GIF's
// rate, reports progress and cancels; a sink ends the retiming chain with what it needs and makes the file
// from the frames pulled out of it. Three kinds: FFmpeg's palette filters in the same chain, the same
// filters after a grade baked in by the preview's own `render`, and Vellumo's engine.
#pragma once

#include "core/export/encoder.h"
#include "core/av/filter_graph.h"
#include "core/gif/gif_engine.h"
#include "core/gif/gif_timing.h"
#include "core/grade/grade.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class GifSink {
public:
    // Told of every frame that reached the file; `counted` when it moves the progress bar (the frames
    // written before the stretch has ended do not: a palette is only complete at the end).
    using Written = std::function<void(bool counted)>;

    virtual ~GifSink() = default;

    // How many times the pipeline goes through the stretch.
    virtual int passes() const { return 1; }
    // The last pass takes the GIF's frames last first, as the reverse feed hands them out, instead of the
    // stretch decoded forwards.
    virtual bool backwards() const { return false; }
    // Pass `pass` looks at every n-th output frame only, from the first; 0 when it takes them all.
    virtual std::int64_t skims_every(int) const { return 0; }
    // Ends the retiming chain after `retimed` with the sink's own filters; returns the chain's buffersink.
    virtual AVFilterContext* end_chain(av::FilterChain& chain, AVFilterContext* retimed) = 0;
    // The next frame out of the chain in pass `pass`; the caller keeps its reference.
    virtual void take(int pass, AVFrame* frame) = 0;
    // The stretch of a pass has been fed: the GIF lasts `seconds`. That pass's last frames are still to come.
    virtual void ends_at(double seconds) = 0;
    // After the last frame of pass `pass`.
    virtual void end_pass(int pass) = 0;
    // Writes what is left and the trailer; the file is complete but not yet in place.
    virtual void finish() = 0;
    // Moves the finished file into place.
    virtual void commit() = 0;
};

// What a sink is made for.
struct SinkOrder {
    QString destination;
    QSize size;  // the GIF's
    gif_timing::Timing timing;
    encoder::Settings settings;
    std::optional<grade::Grade> grade;  // baked into every picture, when there is one
    std::int64_t frames;  // the GIF should have
    int threads;          // the export's, its own included
    GifSink::Written written;
};

// The sink the settings' engine and the grade ask for. Throws vellumo::Error when the output cannot be
// written or the engine would not fit in memory.
std::unique_ptr<GifSink> make_gif_sink(const SinkOrder& order);

std::unique_ptr<GifSink> make_ffmpeg_sink(const SinkOrder& order);
std::unique_ptr<GifSink> make_engine_sink(const SinkOrder& order);

// A retimed frame as the engine takes it: packed 24-bit RGB at `size`, graded as the preview draws it when
// there is a grade; any thread.
QImage engine_picture(const AVFrame* retimed, QSize size, const std::optional<grade::Grade>& grade);

// The engine's options for an export's settings.
gif::Options engine_options(const encoder::Settings& settings);
