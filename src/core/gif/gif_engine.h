// Vellumo's own GIF engine: one palette for the whole stretch from a histogram of a budget of its frames,
// then every frame remapped, dithered and written in order. Forwards it takes the stretch twice (the first
// time for the palette, the second to write), so memory does not grow with the stretch's length; reversed, or
// when the stretch's pictures are few enough to keep on disk for a moment, it takes it once and keeps the
// frames in a temporary file, which it then reads back (from the end when reversed).
#pragma once

#include "core/gif/gif_frames.h"
#include "core/gif/gif_palette.h"
#include "core/gif/gif_remap.h"
#include "core/gif/gif_workers.h"

#include <QImage>
#include <QTemporaryFile>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <utility>

namespace gif {

// How the engine makes a GIF; an export fills them from its settings (engine_options, export_sink.h).
struct Options {
    bool reverse = false;  // the stretch is written last frame first
    int colours = 255;     // of the palette, 16..255
    int flat_colours = 255;  // of the palette of a flat stretch (gif_palette.h), which the others do not touch
    double diffusion = 0;  // share of each pixel's error passed on to its neighbours
    double stillness = 0;  // levels farther than the best colour the colour on screen may be and stay
    double grain = 0;      // largest change of a pixel between frames, in levels, smoothed over time
    double error_budget = 0;  // levels of RGB a pixel may stray for longer strings to compress
    // The colour counts a first pass may give depend on `colours` alone (callers keep palettes by it), so
    // `flat_colours` must follow from `colours`.
};

class Engine {
public:
    // Opens the output (throws vellumo::Error when it cannot be written). `frames` is how many frames the
    // stretch should give, shown as `timing` says; `threads` work besides the caller.
    Engine(const QString& destination, QSize size, const Options& options, std::int64_t frames,
           const gif_timing::Timing& timing, int threads);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // How many times the caller goes through the stretch.
    int passes() const { return _spooling ? 1 : 2; }
    // The pictures a forward stretch may keep in its temporary file instead of being decoded twice: a
    // sampled pass of the size target, a short GIF.
    static constexpr std::uint64_t SPOOL_BYTES = 32ull << 20;
    // Whether a stretch of `frames` pictures of `size` is taken once and kept in the temporary file.
    static bool spools(std::int64_t frames, QSize size);
    // The first pass of a forward export looks at every n-th frame of the stretch only, from the first.
    std::int64_t sampled_every() const { return _stride; }
    // The stretch's next frame in pass `pass`, in the stretch's order. `picture` makes it as packed 24-bit
    // RGB at the output size; it runs on a worker thread, and only for the frames the pass needs.
    void take(int pass, std::function<QImage()> picture);
    // After the last frame of a pass. Throws vellumo::Error when the first pass had no frame.
    void end_pass(int pass);
    // The palette a first pass over the same pictures with as many colours gave, instead of the first pass:
    // the caller then goes on with the second. Before any frame.
    void use_palette(const Palette& palette);
    // The palette the frames were written with; after finish.
    const Palette& palette() const { return *_used; }
    // Writes what is left and the trailer. The file is complete but not yet in place.
    void finish();
    // Moves the finished file into place.
    void commit() { _writer.commit(); }
    // The GIF ends after `seconds`; before finish.
    void end_at(double seconds) { _writer.end_at(seconds); }

    // Called on the calling thread after each frame has reached the file.
    void on_written(std::function<void()> callback) { _writer.written = std::move(callback); }

private:
    void use_oldest(int pass);
    // The palette's remapper, once the palette is built; the header goes out with it.
    Remapper& remapper();
    void write(const QImage& picture);
    void spool(const QImage& picture);
    QImage unspool(std::int64_t index);

    Workers _workers;  // first in, last out: everything below may still have work queued on it
    QSize _size;
    bool _reverse;
    bool _spooling;  // one pass through the stretch, its pictures kept in a temporary file
    double _strength;
    double _keep;
    double _grain;
    double _budget;
    std::int64_t _stride;
    std::int64_t _taken = 0;
    std::deque<std::pair<std::int64_t, std::future<QImage>>> _pending;
    Histogram _histogram;
    std::shared_future<void> _added;  // the last picture given to the histogram
    std::future<Palette> _palette;
    std::optional<Remapper> _remapper;
    std::optional<Palette> _used;
    FrameWriter _writer;
    Remapped _shown;
    std::optional<QTemporaryFile> _spool;
    std::int64_t _spooled = 0;
};

}  // namespace gif
