// Writes indexed frames into a looping GIF with one global palette. A pixel that shows the colour already
// on screen becomes transparent and each frame keeps only the rectangle that changes, which loses nothing;
// frames are compressed (gif_lzw.h) in parallel and written in order, lossy within an error budget when
// asked: every pixel then shows a colour within the budget of its index's, since a pixel left transparent
// was last painted when its index was the same. The file is written beside its
// destination and takes the destination's place in one rename only when it is committed.
#pragma once

#include "core/gif/gif_lzw.h"
#include "core/gif/gif_palette.h"
#include "core/gif/gif_timing.h"
#include "core/gif/gif_workers.h"

#include <QByteArray>
#include <QSaveFile>
#include <QSize>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace gif {

class FrameWriter {
public:
    using Indices = std::shared_ptr<const std::vector<std::uint8_t>>;

    // Opens the output; throws vellumo::Error when the destination cannot be written. Frames show as
    // `timing` says; those it leaves out are dropped.
    FrameWriter(const QString& destination, QSize size, const gif_timing::Timing& timing, Workers& workers);
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Writes the header with the palette, before the first frame. `budget` is how far, in levels of RGB, a
    // pixel's colour may stray from its index's so that the compression finds longer strings (0: lossless).
    void start(const Palette& palette, double budget = 0);
    // Queues the next frame, size.width() × size.height() palette indices, complete once every future of
    // `ready` is; writes the frames that are ready.
    void add(Indices frame, std::vector<std::shared_future<void>> ready = {});
    // Writes the frames still queued and the trailer. The file is complete but not yet in place.
    void finish();
    // Moves the finished file into place.
    void commit();
    // The GIF ends after `seconds`; before finish.
    void end_at(double seconds) { _timing.end_at(seconds); }

    // Called on the calling thread after each frame has reached the file.
    std::function<void()> written;

private:
    // Queues the compression of frame `n`, the GIF's last when `last`.
    void compress(std::int64_t n, Indices frame, std::vector<std::shared_future<void>> ready, bool last);
    void write_oldest();
    void put(const QByteArray& bytes);

    QSaveFile _file;
    QSize _size;
    int _transparent = 0;  // the index after the palette's colours
    int _table_bits = 1;   // the colour table has 2^bits entries
    std::vector<Colour> _table;
    std::optional<Neighbours> _near;
    gif_timing::Timing _timing;
    Workers& _workers;
    Indices _previous;
    std::int64_t _count = 0;
    // The latest frame, held back until it is known whether it is the last.
    struct Held {
        std::int64_t n;
        Indices frame;
        std::vector<std::shared_future<void>> ready;
    };
    std::optional<Held> _held;
    std::deque<std::future<QByteArray>> _pending;
};

}  // namespace gif
