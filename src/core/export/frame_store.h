// The pictures of one stretch at one frame rate and size, decoded once and kept in an unnamed temporary
// file, so that the size target makes every try at another quality from them instead of from the source:
// only a change of rate or size decodes again. The store holds what Vellumo's engine would be given by an
// export (the frames its palette pass samples and every frame), so a GIF made from it is, byte for byte, the
// one an export at the same settings makes. One export run fills it (on a thread of its own) while GIFs are
// already made from it: a picture not yet there is waited for.
#pragma once

#include "core/export/encoder.h"
#include "core/export/export_sink.h"
#include "core/gif/gif_palette.h"
#include "core/gif/gif_timing.h"

#include <QImage>
#include <QSize>
#include <QTemporaryFile>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class FrameStore {
public:
    // The most a store may take in the temporary folder; a longer or larger stretch is tried from the source
    // each time. 3 s at 1080p and 12.5 fps take about 275 MB.
    static constexpr std::uint64_t MOST_BYTES = 1ull << 30;

    // For the export of `frames` frames of `size`, shown as `timing` says, at `settings`.
    FrameStore(const encoder::Settings& settings, QSize size, const gif_timing::Timing& timing, std::int64_t frames);

    // Bytes the pictures take in the temporary folder, at most.
    std::uint64_t bytes() const;
    // Whether they fit: within MOST_BYTES and half of what the temporary folder has free.
    bool has_room() const;

    // The sink an export's run fills `store` through instead of making a GIF.
    static std::unique_ptr<GifSink> sink(const std::shared_ptr<FrameStore>& store, const SinkOrder& order);
    // The run that fills the store ended, done or not: pictures it did not keep are not waited for.
    void ended();

    // Frames the export is made for.
    std::int64_t frames() const { return _expected; }
    // Whether the pictures are those of `settings`' frame rate and size.
    bool holds(const encoder::Settings& settings) const;

    // Called after each frame written, with how many are; may throw to stop.
    using Written = std::function<void(std::int64_t)>;
    // Makes the GIF these pictures give at `settings` (the stored rate and size, any quality) into
    // `destination`, and returns its size; `count` frames from `first` (all when `count` is negative).
    // Those are written with the palette the whole stretch gives; when the engine takes the stretch in one
    // pass, whose palette comes from the frames it is given, all are. Throws vellumo::Error when the file
    // cannot be made or the run filling the store ended before the pictures needed.
    std::int64_t make(const QString& destination, const encoder::Settings& settings, int threads,
                      std::int64_t first, std::int64_t count, const Written& written) const;

private:
    friend class StoreSink;
    enum class Kind { sampled, full };

    void put(Kind kind, const QImage& picture);
    void sampling_done(std::int64_t taken);
    void ends_at(double seconds);
    // Waits until `wanted` frames are kept, or the filling ended; returns how many of them are.
    std::int64_t available(std::int64_t wanted) const;
    // Waits until the palette pass's frames are all kept; how many that pass handed out.
    std::int64_t sampled_taken() const;
    // Any thread; waits for the picture.
    QImage picture(Kind kind, std::int64_t index) const;
    // The palette of `colours` colours (`flat_colours` when the pictures are flat, which follows from `colours`)
    // the engine's own palette pass would make of these pictures; waits for them. The pixels it counts are kept,
    // and every palette made.
    gif::Palette palette(int colours, int flat_colours) const;

    const encoder::Settings _settings;
    const QSize _size;
    const gif_timing::Timing _timing;
    const std::int64_t _expected;  // frames the export is made for
    const bool _sampled_pass;      // the engine samples a pass of its own for the palette
    const std::int64_t _stride;    // of that pass

    mutable std::mutex _lock;  // the counts, the flags and the file's position
    mutable std::condition_variable _grown;
    std::int64_t _sampled_taken = 0;  // frames the palette pass handed out
    std::int64_t _sampled = 0;        // of them kept
    bool _sampling = true;
    std::int64_t _full = 0;
    double _seconds = 0;
    bool _ended = false;
    mutable std::mutex _palette_lock;  // the kept pixels and palettes
    mutable std::optional<gif::Skim> _skim;
    mutable std::map<int, gif::Palette> _palettes;  // made, by their number of colours
    mutable QTemporaryFile _file;
};
