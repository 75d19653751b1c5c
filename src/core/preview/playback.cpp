#include "core/preview/playback.h"

#include "core/av/av.h"
#include "core/base/blocking_queue.h"
#include "core/base/worker.h"

#include <QSize>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto IDLE_WAIT = 80ms;  // longest wait for a command while idle: how soon a stop is seen
constexpr auto FULL_NAP = 4ms;    // pause while the client has not taken a frame yet
constexpr auto PUT_WAIT = 500ms;  // longest wait for room for one frame before it is dropped

enum class RunState { IDLE, ONE, PLAY };

struct Command {
    enum class Kind { SEEK, PLAY, PAUSE, QUIT };
    Kind kind;
    std::int64_t index = 0;  // SEEK: the frame asked for
    bool then_play = false;  // SEEK: keep playing after it
    int generation = 0;
    int serial = 0;          // SEEK, PLAY: counts them, so an end is told apart from an earlier one
};

}  // namespace

struct PlaybackEngine::Shared {
    BlockingQueue<Command> cmd;
    BlockingQueue<PlaybackFrame> frames{FRAME_QUEUE_SIZE};
    std::atomic<int> ended_serial{-1};  // the seek or play whose decoding ran out
    std::atomic<bool> scrub{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::mutex failure_lock;
    QString failure;
};

class PlaybackEngine::Worker {
public:
    Worker(std::shared_ptr<Shared> shared, const QString& path, media::PtsTable pts, double fps, QSize out)
        : _shared(std::move(shared)), _path(path), _pts(std::move(pts)), _fps(fps), _out(out),
          _scrub(av::even_size(out.width() / 2), av::even_size(out.height() / 2))
    {
    }

    // The thread body. Whatever ends it, the holders close the decoder and the file.
    void run(int generation) noexcept
    {
        try {
            // Slice threading keeps one frame in flight, so an exact seek returns as soon as its frame is decoded.
            // Far targets are decoded by a frame-threaded decoder of its own (_use_frame_threads).
            _source = av::open_source(_path, {0, FF_THREAD_SLICE});
            _source.fit = _out;
            for (unsigned i = 0; i < _source.format->nb_streams; ++i) {
                if (static_cast<int>(i) != _source.stream->index)
                    _source.format->streams[i]->discard = AVDISCARD_ALL;
            }
        } catch (const vellumo::Error& error) {
            _fail(error.report());
            return;
        } catch (const std::exception& error) {
            _fail(QStringLiteral("Error: ") + QString::fromLocal8Bit(error.what()));
            return;
        }
        try {
            _frame = av::make_frame();
            _packet = av::make_packet();
            _loop(generation);
        } catch (...) {
            // Anything unforeseen: the thread ends without a frame.
        }
    }

private:
    void _fail(const QString& text)
    {
        {
            const std::lock_guard lock(_shared->failure_lock);
            _shared->failure = text;
        }
        _shared->failed = true;
    }

    void _loop(int generation)
    {
        RunState state = RunState::IDLE;
        int serial = 0;
        while (!_shared->stop) {
            std::optional<std::int64_t> pending;
            std::optional<Command> command =
                state == RunState::IDLE ? _shared->cmd.take_for(IDLE_WAIT) : _shared->cmd.try_take();
            // Apply everything queued, in order; of several seeks only the last is carried out.
            for (; command; command = _shared->cmd.try_take()) {
                switch (command->kind) {
                case Command::Kind::QUIT:
                    return;
                case Command::Kind::SEEK:
                    generation = command->generation;
                    serial = command->serial;
                    pending = command->index;
                    state = command->then_play ? RunState::PLAY : RunState::ONE;
                    break;
                case Command::Kind::PLAY:
                    generation = command->generation;
                    serial = command->serial;
                    state = RunState::PLAY;
                    break;
                case Command::Kind::PAUSE:
                    state = RunState::IDLE;
                    break;
                }
            }
            if (pending) {
                _shared->frames.clear();
                _seek(*pending);
            }
            if (state == RunState::IDLE)
                continue;
            if (_shared->frames.full()) {
                std::this_thread::sleep_for(FULL_NAP);
                continue;
            }
            if (!_produce(generation)) {
                _shared->ended_serial = serial;
                state = RunState::IDLE;
            } else if (state == RunState::ONE) {
                state = RunState::IDLE;
            }
        }
    }

    // Positions the decoder so that the next frame it delivers is `index`.
    void _seek(std::int64_t index)
    {
        const auto count = static_cast<std::int64_t>(_pts.size());
        index = count == 0 ? std::max<std::int64_t>(0, index) : std::clamp<std::int64_t>(index, 0, count - 1);

        // The very next frame: keep decoding, so a step forward costs one decode.
        if (_sequence && !_ended && _pos == index) {
            _target = index;
            return;
        }

        // A stream with no times at all (a raw elementary stream) has nothing a seek could aim at: it is
        // decoded from its first byte and its pictures counted, unless the target lies ahead.
        if (_source.stream->start_time == AV_NOPTS_VALUE) {
            if (!(_sequence && !_ended && _pos && index > *_pos)) {
                av_seek_frame(_source.format.get(), -1, 0, AVSEEK_FLAG_BYTE);
                av::flush(_source);
                _pos = 0;
            }
            _sequence = true;
            _ended = false;
            _target = index;
            return;
        }

        const int sought = av::seek_frame(_source, _pts, index, _fps);
        // The first packet after the seek is the key frame decoding starts from: how far the target lies past
        // it picks the decoder.
        const bool key = sought >= 0 && _read_video_packet();
        const bool switched = _use_frame_threads(key && _far_from(_packet->pts, index));
        // A failed seek leaves the demuxer where it stood and decoding carries on from there; a decoder
        // that has been drained at the end takes no packets until it is flushed, and one that takes over
        // still holds the pictures of its last sequence.
        if (sought >= 0 || _ended || switched)
            av::flush(_source);
        if (key) {
            // A packet the decoder refuses leaves its frame out; decoding goes on with the next ones.
            _source.decoder->skip_frame = AVDISCARD_DEFAULT;
            avcodec_send_packet(_source.decoder.get(), _packet.get());
            av_packet_unref(_packet.get());
        }
        _sequence = true;
        _ended = false;
        _pos.reset();
        _target = index;
    }

    // Reads up to the next packet of the video stream into _packet; false at the end of the file or on a
    // read failure, which the decoding that follows meets again.
    bool _read_video_packet()
    {
        while (av_read_frame(_source.format.get(), _packet.get()) >= 0) {
            if (_packet->stream_index == _source.stream->index)
                return true;
            av_packet_unref(_packet.get());
        }
        return false;
    }

    // Whether frame `index` lies so far past the key frame at `key_pts` that frame threads reach it sooner. A
    // scrub shows the key frame itself, and without timestamps nothing tells the distance.
    bool _far_from(std::int64_t key_pts, std::int64_t index) const
    {
        if (_shared->scrub || key_pts == AV_NOPTS_VALUE || index >= static_cast<std::int64_t>(_pts.size()))
            return false;
        return index - _index_of(_pts, key_pts, std::nullopt, std::nullopt) >= PlaybackEngine::FAR_FRAMES;
    }

    // Makes the frame-threaded decoder (wanted) or the slice-threaded one the decoder of the next sequence; the
    // other one waits aside. The frame-threaded one is opened the first time it is wanted; when it cannot be,
    // the slice-threaded one does all the work. True when the decoder changed.
    bool _use_frame_threads(bool wanted)
    {
        if (wanted == _frame_threads)
            return false;
        if (!_aside) {
            if (_no_frame_threads)
                return false;
            try {
                _aside = av::open_decoder(_source.stream, {0, FF_THREAD_FRAME});
            } catch (const vellumo::Error&) {
                _no_frame_threads = true;
                return false;
            }
        }
        std::swap(_source.decoder, _aside);
        _frame_threads = wanted;
        return true;
    }

    // Decodes and delivers one frame; false when the stream has run out or decoding failed.
    bool _produce(int generation)
    {
        if (!_sequence)
            _seek(0);
        AVFrame* frame = _frame.get();
        for (;;) {
            if (_shared->stop)
                return false;  // shutting down: nobody wants the frame
            // Decoding on to an exact frame need not decode what nothing refers to and nobody will see.
            const bool exact = _target && !_shared->scrub && *_target < static_cast<std::int64_t>(_pts.size());
            try {
                if (!av::next_frame(_source, frame, exact ? _pts[*_target] : AV_NOPTS_VALUE)) {
                    _ended = true;
                    return false;
                }
            } catch (const vellumo::Error&) {
                _ended = true;
                return false;
            }

            // The decoder's best guess: the deinterlacer retimes a picture's pts to fields, and a stream timed
            // by its packets' decoding times has no pts.
            const std::int64_t shown_at = frame->best_effort_timestamp;
            const std::optional<std::int64_t> frame_pts =
                shown_at == AV_NOPTS_VALUE ? std::nullopt : std::optional<std::int64_t>(shown_at);
            const std::int64_t index = _index_of(_pts, frame_pts, _pos, _target);
            // Frames before the target are decoded only to reach it, unless the user is scrubbing: then the
            // first frame after the seek is shown at once.
            if (_target && index < *_target && !_shared->scrub) {
                _pos = index + 1;  // counted on, for pictures that carry no time
                continue;
            }

            _target.reset();
            _pos = index + 1;
            PlaybackFrame delivered{generation, index, _to_qimage(frame)};
            av_frame_unref(frame);
            _shared->frames.put_for(std::move(delivered), PUT_WAIT);
            return true;
        }
    }

    // The scrub flag is read per frame, so the size may change between two consecutive frames.
    QImage _to_qimage(const AVFrame* frame)
    {
        return _rgb.convert(frame, _shared->scrub ? _scrub : _out);
    }

    const std::shared_ptr<Shared> _shared;
    const QString _path;
    const media::PtsTable _pts;
    const double _fps;
    const QSize _out;
    const QSize _scrub;

    av::Source _source;  // its decoder is the one of the running sequence
    av::CodecContext _aside;  // the other decoder, absent until frame threads are first wanted
    bool _frame_threads = false;  // the source's decoder is the frame-threaded one
    bool _no_frame_threads = false;  // the frame-threaded decoder could not be opened
    av::Frame _frame;
    av::Packet _packet;  // the key frame's packet, read after a demuxer seek
    av::RgbConverter _rgb;
    bool _sequence = false;            // a decode sequence runs from the last demuxer seek on
    bool _ended = false;               // and it has run out (end of stream or a decoding failure)
    std::optional<std::int64_t> _pos;  // the index expected of the next decoded frame
    std::optional<std::int64_t> _target;  // what the current seek asked for, until it is delivered
};

PlaybackEngine::PlaybackEngine(const QString& path, media::PtsTable pts, double fps, int out_w, int out_h)
    : _out_w(av::even_size(out_w)), _out_h(av::even_size(out_h)), _shared(std::make_shared<Shared>()),
      _worker(std::make_unique<Worker>(_shared, path, std::move(pts), fps > 0 ? fps : 25.0, QSize(_out_w, _out_h)))
{
}

PlaybackEngine::~PlaybackEngine()
{
    shutdown();
}

void PlaybackEngine::start()
{
    if (!_worker)
        return;
    worker::start("vellumo-play", [worker = std::shared_ptr<Worker>(std::move(_worker)), generation = _gen] {
        worker->run(generation);
    });
}

int PlaybackEngine::seek(std::int64_t index, bool then_play)
{
    ++_gen;
    // Nobody takes commands off the queue of an engine that could not open its file.
    if (!_shared->failed)
        _shared->cmd.put({Command::Kind::SEEK, index, then_play, _gen, ++_serial});
    return _gen;
}

int PlaybackEngine::play()
{
    if (!_shared->failed)
        _shared->cmd.put({Command::Kind::PLAY, 0, false, _gen, ++_serial});
    return _gen;
}

void PlaybackEngine::pause()
{
    if (!_shared->failed)
        _shared->cmd.put({Command::Kind::PAUSE, 0, false, _gen});
}

void PlaybackEngine::set_scrub(bool on)
{
    _shared->scrub = on;
}

void PlaybackEngine::shutdown()
{
    _shared->stop = true;
    _shared->cmd.put({Command::Kind::QUIT, 0, false, _gen});
}

std::optional<PlaybackFrame> PlaybackEngine::take_frame()
{
    return _shared->frames.try_take();
}

bool PlaybackEngine::eof() const
{
    return _shared->ended_serial == _serial;
}

bool PlaybackEngine::failed() const
{
    return _shared->failed;
}

QString PlaybackEngine::failure() const
{
    const std::lock_guard lock(_shared->failure_lock);
    return _shared->failure;
}

std::int64_t PlaybackEngine::_index_of(const media::PtsTable& pts, std::optional<std::int64_t> frame_pts,
                                       std::optional<std::int64_t> pos, std::optional<std::int64_t> target)
{
    if (frame_pts && !pts.empty()) {
        const auto at = std::lower_bound(pts.begin(), pts.end(), *frame_pts);
        if (at == pts.end())
            return static_cast<std::int64_t>(pts.size()) - 1;
        const auto index = static_cast<std::int64_t>(at - pts.begin());
        if (index > 0 && *frame_pts - pts[index - 1] < *at - *frame_pts)
            return index - 1;
        return index;
    }
    if (pos)
        return *pos;
    if (target)
        return *target;
    return 0;
}
