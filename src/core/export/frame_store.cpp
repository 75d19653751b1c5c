#include "core/export/frame_store.h"

#include "core/base/error.h"
#include "core/gif/gif_engine.h"
#include "core/gif/gif_memory.h"
#include "core/gif/gif_palette.h"
#include "core/gif/gif_workers.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <deque>
#include <limits>
#include <optional>

extern "C" {
#include <libavutil/frame.h>
}

// Fills a store from an export's run: the pictures are made on a few threads, as the engine makes them,
// and written in order.
namespace {

// Pictures being made at once. Each holds its decoded frame and its picture beside what a try from the store
// holds meanwhile (ProRes at 1080p under a limit, peak memory: 284 MB with eight, 203 MB with three, no slower).
constexpr int CONVERTING = 3;
// Pictures read and halved at once for the palette's histogram, besides the one counted.
constexpr int PREPARING = 3;

}  // namespace

class StoreSink : public GifSink {
public:
    StoreSink(std::shared_ptr<FrameStore> store, const SinkOrder& order)
        : _store(std::move(store)), _grade(order.grade), _counted(order.written), _workers(std::clamp(order.threads - 1, 0, CONVERTING))
    {
        if (order.size != _store->_size || order.frames != _store->_expected)
            throw vellumo::Error(QStringLiteral("the pictures kept are not those of the export"));
    }
    ~StoreSink() override { _workers.join(); }

    int passes() const override { return _store->_sampled_pass ? 2 : 1; }
    std::int64_t skims_every(int pass) const override { return pass == 0 && _store->_sampled_pass ? _store->_stride : 0; }
    AVFilterContext* end_chain(av::FilterChain& chain, AVFilterContext* retimed) override
    {
        return chain.then(retimed, "buffersink");
    }

    void take(int pass, AVFrame* retimed) override
    {
        const bool sampling = pass == 0 && _store->_sampled_pass;
        // The palette pass keeps the frames the engine's histogram would take.
        if (sampling && _sampled_taken++ % _store->_stride != 0)
            return;
        std::shared_ptr<AVFrame> frame(av_frame_clone(retimed), [](AVFrame* f) { av_frame_free(&f); });
        if (!frame)
            throw vellumo::AvError(AVERROR(ENOMEM));
        _pending.emplace_back(sampling ? FrameStore::Kind::sampled : FrameStore::Kind::full,
                              _workers.submit([this, frame] { return engine_picture(frame.get(), _store->_size, _grade); }));
        while (static_cast<int>(_pending.size()) > std::max(1, _workers.count()))
            put_oldest();
    }

    void ends_at(double seconds) override { _store->ends_at(seconds); }
    void end_pass(int pass) override
    {
        while (!_pending.empty())
            put_oldest();
        if (pass == 0 && _store->_sampled_pass)
            _store->sampling_done(_sampled_taken);
    }
    void finish() override
    {
        while (!_pending.empty())
            put_oldest();
    }
    void commit() override {}

private:
    void put_oldest()
    {
        auto [kind, next] = std::move(_pending.front());
        _pending.pop_front();
        const QImage picture = gif::worded(next);
        if (picture.isNull())
            throw vellumo::AvError(AVERROR(ENOMEM));
        _store->put(kind, picture);
        if (kind == FrameStore::Kind::full)
            _counted(true);
    }

    std::shared_ptr<FrameStore> _store;
    const std::optional<grade::Grade> _grade;
    const GifSink::Written _counted;
    std::int64_t _sampled_taken = 0;
    std::deque<std::pair<FrameStore::Kind, std::future<QImage>>> _pending;
    gif::Workers _workers;  // last: its tasks read the members above
};

FrameStore::FrameStore(const encoder::Settings& settings, QSize size, const gif_timing::Timing& timing, std::int64_t frames)
    : _settings(settings),
      _size(size),
      _timing(timing),
      _expected(frames),
      _sampled_pass(!settings.reverse && !gif::Engine::spools(frames, size)),
      _stride(gif::Histogram::stride(frames, size)),
      _file(QDir(QDir::tempPath()).filePath(QStringLiteral("vellumo-tries-XXXXXX.rgb")))
{
    errno = 0;
    if (!_file.open())
        throw vellumo::write_failed(_file.fileTemplate(), errno, _file.errorString());
    // Read and written through the open file only: without a name, a kill leaves nothing behind.
    QFile::remove(_file.fileName());
}

std::uint64_t FrameStore::bytes() const
{
    // The stream may give a frame more than expected; the palette pass at most one in `_stride`.
    const auto frames = std::uint64_t(std::max<std::int64_t>(1, _expected + 1));
    const std::uint64_t sampled = _sampled_pass ? frames / std::uint64_t(_stride) + 1 : 0;
    return (frames + sampled) * std::uint64_t(_size.width()) * std::uint64_t(_size.height()) * 3;
}

bool FrameStore::has_room() const
{
    const QStorageInfo folder(QDir::tempPath());
    return bytes() <= MOST_BYTES && (!folder.isValid() || double(bytes()) <= double(folder.bytesAvailable()) / 2);
}

std::unique_ptr<GifSink> FrameStore::sink(const std::shared_ptr<FrameStore>& store, const SinkOrder& order)
{
    return std::make_unique<StoreSink>(store, order);
}

void FrameStore::ended()
{
    const std::lock_guard lock(_lock);
    _ended = true;
    _grown.notify_all();
}

bool FrameStore::holds(const encoder::Settings& settings) const
{
    return std::abs(_settings.fps - gif_timing::playable(settings.fps)) < 1e-9 && _settings.width == settings.width &&
           _settings.height == settings.height;
}

void FrameStore::put(Kind kind, const QImage& picture)
{
    const std::lock_guard lock(_lock);
    const qint64 row = qint64(_size.width()) * 3;
    errno = 0;
    bool written = _file.seek(_file.size());
    for (int y = 0; written && y < _size.height(); ++y)
        written = _file.write(reinterpret_cast<const char*>(picture.constScanLine(y)), row) == row;
    if (!written)
        throw vellumo::write_failed(_file.fileName(), errno, _file.errorString());
    ++(kind == Kind::sampled ? _sampled : _full);
    _grown.notify_all();
}

void FrameStore::sampling_done(std::int64_t taken)
{
    const std::lock_guard lock(_lock);
    _sampled_taken = taken;
    _sampling = false;
    _grown.notify_all();
}

void FrameStore::ends_at(double seconds)
{
    const std::lock_guard lock(_lock);
    _seconds = seconds;
}

std::int64_t FrameStore::available(std::int64_t wanted) const
{
    std::unique_lock lock(_lock);
    _grown.wait(lock, [&] { return _full >= wanted || _ended; });
    return std::min(wanted, _full);
}

std::int64_t FrameStore::sampled_taken() const
{
    std::unique_lock lock(_lock);
    _grown.wait(lock, [&] { return !_sampling || _ended; });
    if (_sampling)
        throw vellumo::Error(QStringLiteral("the palette pass ended early"));
    return _sampled_taken;
}

QImage FrameStore::picture(Kind kind, std::int64_t index) const
{
    QImage picture(_size, QImage::Format_RGB888);
    if (picture.isNull())
        throw vellumo::AvError(AVERROR(ENOMEM));
    const qint64 row = qint64(_size.width()) * 3;
    std::unique_lock lock(_lock);
    _grown.wait(lock, [&] { return index < (kind == Kind::sampled ? _sampled : _full) || _ended; });
    const std::int64_t at = kind == Kind::sampled ? index : _sampled + index;
    bool read = index < (kind == Kind::sampled ? _sampled : _full) && _file.seek(qint64(at) * row * _size.height());
    for (int y = 0; read && y < _size.height(); ++y)
        read = _file.read(reinterpret_cast<char*>(picture.scanLine(y)), row) == row;
    if (!read) {
        const QString reason = _file.errorString();
        throw vellumo::Error(QStringLiteral("Không đọc được %1 (%2)").arg(_file.fileName(), reason),
                             {QStringLiteral("err.read"), {{QStringLiteral("path"), _file.fileName()}, {QStringLiteral("lib"), reason}}});
    }
    return picture;
}

std::int64_t FrameStore::make(const QString& destination, const encoder::Settings& settings, int threads,
                              std::int64_t first, std::int64_t count, const Written& written) const
{
    gif::require_memory(_size, threads - 1);
    gif::Engine engine(destination, _size, engine_options(settings), _expected, _timing, threads - 1);
    std::int64_t made = 0;
    engine.on_written([&made, &written] {
        if (written)
            written(++made);
    });
    const auto feed = [&engine, this](int pass, Kind kind, std::int64_t index) {
        engine.take(pass, [this, kind, index] { return picture(kind, index); });
    };
    // Every frame in order, each as soon as it is kept.
    const auto feed_all = [&](int pass) {
        for (std::int64_t i = 0; available(i + 1) > i; ++i)
            feed(pass, Kind::full, i);
    };
    // With a pass of its own for the palette, the engine is given the one the kept pictures make.
    const bool palette_apart = engine.passes() > 1;
    if (palette_apart) {
        const gif::Options options = engine_options(settings);
        engine.use_palette(palette(options.colours, options.flat_colours));
    }
    const int pass = palette_apart ? 1 : 0;
    if (!palette_apart || (count < 0 && !settings.reverse)) {
        feed_all(pass);
    } else {
        // A window needs its own frames only; the whole stretch backwards needs its end.
        const std::int64_t end = available(count < 0 ? std::numeric_limits<std::int64_t>::max() : first + count);
        if (count < 0)
            count = end;
        first = std::max<std::int64_t>(0, std::min(first, end - count));
        count = std::min(count, end - first);
        for (std::int64_t k = 0; k < count; ++k)
            feed(pass, Kind::full, settings.reverse ? first + count - 1 - k : first + k);
    }
    if (available(1) == 0)
        throw vellumo::empty_stretch();
    engine.end_pass(pass);
    {
        // The stretch's end is known once the run filling the store is over; a window made before that
        // ends where its frames do.
        const std::lock_guard lock(_lock);
        if (_ended)
            engine.end_at(_seconds);
    }
    engine.finish();
    engine.commit();
    return QFileInfo(destination).size();
}

gif::Palette FrameStore::palette(int colours, int flat_colours) const
{
    const std::lock_guard lock(_palette_lock);
    // The same pictures and as many colours give the same palette.
    if (const auto found = _palettes.find(colours); found != _palettes.end())
        return found->second;
    if (!_skim) {
        // The pictures the engine's palette pass would take: those its skim kept, or every n-th frame. They
        // are read and halved a few at a time, and counted in order.
        std::deque<std::future<gif::Histogram::Prepared>> pending;
        gif::Skim skim;
        {
            gif::Workers workers(PREPARING);
            const auto prepare = [&](Kind kind, std::int64_t index) {
                pending.push_back(workers.submit([this, kind, index] { return gif::Histogram::prepare(picture(kind, index)); }));
                if (pending.size() > std::size_t(PREPARING)) {
                    skim.add(gif::worded(pending.front()));
                    pending.pop_front();
                }
            };
            if (_sampled_pass) {
                const std::int64_t taken = sampled_taken();
                for (std::int64_t i = 0; i * _stride < taken; ++i)
                    prepare(Kind::sampled, i);
            } else {
                for (std::int64_t i = 0; available(i + 1) > i; i += _stride)
                    prepare(Kind::full, i);
            }
            for (auto& next : pending)
                skim.add(gif::worded(next));
        }
        _skim = std::move(skim);
    }
    return _palettes.emplace(colours, _skim->palette(colours, flat_colours)).first->second;
}
