// The decoder that feeds the preview: one file, one plain thread of its own, commands in through a
// queue, finished RGB images out through a small queue that the interface thread polls. Every seek
// starts a new generation and every frame carries the generation it serves, so the client can tell
// frames still in flight from an earlier position and never show them.
#pragma once

#include "core/av/media.h"

#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// One delivered frame.
struct PlaybackFrame {
    int generation = 0;
    std::int64_t index = 0;
    QImage image;  // Format_RGB888, owns its pixels
};

class PlaybackEngine {
public:
    static constexpr std::size_t FRAME_QUEUE_SIZE = 4;
    // From how many frames past its key frame an exact seek is decoded with frame threads: they decode several
    // times as many frames per second as slice threads but hold a frame per thread in flight, so only a longer
    // way pays for them. bench_playback's crossover table puts the break-even at 1 to 6 frames on 1080p H.264;
    // twelve keeps the short ways on slice threads with a margin. The decoder that reached the target delivers
    // the steps and the playback that follow it.
    static constexpr std::int64_t FAR_FRAMES = 12;

    // `pts` is the file's frame table (may be empty: seeks then go by index ÷ fps; fps 0 counts as 25).
    // Frames come out at out_w × out_h, each rounded down to even and at least 2.
    PlaybackEngine(const QString& path, media::PtsTable pts, double fps, int out_w, int out_h);
    // Shuts the thread down without waiting for it.
    ~PlaybackEngine();

    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Starts the decoding thread. It is never joined and holds nothing the process waits for.
    void start();

    int generation() const { return _gen; }
    // Bumps the generation and asks for frame `index` (then keeps playing when `then_play`).
    int seek(std::int64_t index, bool then_play = false);
    // Keeps delivering from where the decoder stands; returns the current generation, not a new one.
    int play();
    void pause();
    // While set, a seek delivers the first frame decoded (normally the key frame before the target)
    // at the scrub size instead of decoding on to the exact frame.
    void set_scrub(bool on);
    // Asks the thread to end and close the file; returns at once.
    void shutdown();

    // The oldest delivered frame, if any; never waits.
    std::optional<PlaybackFrame> take_frame();
    // Decoding ran off the end of the stream or failed, after the latest seek or play: an end reached
    // before them never counts.
    bool eof() const;
    // The file could not be opened: the thread has ended, and seeks and plays do nothing. `failure` says
    // why (empty otherwise).
    bool failed() const;
    QString failure() const;

    int out_w() const { return _out_w; }
    int out_h() const { return _out_h; }

    // Frame index of a decoded frame with timestamp `frame_pts` (absent when it has none): the nearest
    // table entry, ties going to the later one, the last index past the end; without a usable
    // timestamp the expected next index `pos`, else the seek's `target`, else 0. Internal to the engine
    // thread; public so that the rule can be checked on its own.
    static std::int64_t _index_of(const media::PtsTable& pts, std::optional<std::int64_t> frame_pts,
                                  std::optional<std::int64_t> pos, std::optional<std::int64_t> target);

private:
    struct Shared;  // what both threads touch; the engine thread keeps it alive as long as it runs
    class Worker;   // the engine thread's decoder state, handed to the thread by start()

    int _out_w;
    int _out_h;
    int _gen = 0;     // written on the interface thread only
    int _serial = 0;  // of the latest seek or play; the same
    std::shared_ptr<Shared> _shared;
    std::unique_ptr<Worker> _worker;
};
