// The pictures of one stretch at one frame rate and size, decoded once and kept in an unnamed temporary
// file, so that the size target makes every try at another quality from them instead of from the source:
// only a change of rate or size decodes again. The store holds what Vellumo's engine would be given by an
// export (the frames its palette pass samples and every frame), so a GIF made from it is, byte for byte, the
// one an export at the same settings makes.
#pragma once

#include "core/export/encoder.h"
#include "core/export/export_sink.h"
#include "core/gif/gif_timing.h"

#include <QImage>
#include <QSize>
#include <QTemporaryFile>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class FrameStore {
public:
    // The most a store may take in the temporary folder; a longer or larger stretch is tried from the source
    // each time. 3 s at 1080p and 12.5 fps take 240 MB.
    static constexpr std::uint64_t MOST_BYTES = 1ull << 30;

    // Bytes a store of the stretch of `frames` frames of `size` takes.
    static std::uint64_t bytes_for(std::int64_t frames, QSize size, bool reverse);
    // Whether such a store is worth keeping: within MOST_BYTES and half of what the temporary folder has free.
    static bool room_for(std::int64_t frames, QSize size, bool reverse);

    // The sink an export's run fills `store` through instead of making a GIF.
    static std::unique_ptr<GifSink> sink(const std::shared_ptr<FrameStore>& store, const SinkOrder& order);

    // Whether the pictures are those of `settings`' frame rate and size.
    bool holds(const encoder::Settings& settings) const;
    // Frames of the stretch.
    std::int64_t frames() const { return _full; }
    // Bytes the pictures take in the temporary folder.
    std::uint64_t bytes() const;

    // Called after each frame written, with how many are; may throw to stop.
    using Written = std::function<void(std::int64_t)>;
    // Makes the GIF these pictures give at `settings` (the stored rate and size, any quality) into
    // `destination`, and returns its size. With `count` frames from `first` only those are written, with the
    // palette the whole stretch gives; when the engine takes the stretch in one pass, whose palette comes
    // from the frames it is given, all are. Throws vellumo::Error when the file cannot be made.
    std::int64_t make(const QString& destination, const encoder::Settings& settings, int threads,
                      std::int64_t first, std::int64_t count, const Written& written) const;

private:
    friend class StoreSink;
    enum class Kind { sampled, full };

    void open();
    void put(Kind kind, const QImage& picture);
    // Any thread.
    QImage picture(Kind kind, std::int64_t index) const;

    QSize _size;
    encoder::Settings _settings;
    gif_timing::Timing _timing;
    std::int64_t _expected = 0;  // frames the export was made for
    std::int64_t _stride = 1;    // of the palette pass, when it is a pass of its own
    bool _sampled_pass = false;  // the engine samples a pass of its own for the palette
    std::int64_t _sampled_taken = 0;  // frames that pass handed out
    std::int64_t _sampled = 0;        // of them kept
    std::int64_t _full = 0;
    double _seconds = 0;
    mutable std::mutex _reading;
    mutable QTemporaryFile _file;
};
