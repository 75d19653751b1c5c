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

extern "C" {
#include <libavutil/frame.h>
}

namespace {

std::uint64_t picture_bytes(QSize size)
{
    return std::uint64_t(size.width()) * std::uint64_t(size.height()) * 3;
}

// Whether the engine samples the palette in a pass of its own, from a skim of the stretch.
bool samples_apart(std::int64_t frames, QSize size, bool reverse)
{
    return !reverse && !gif::Engine::spools(frames, size);
}

}  // namespace

// Fills a store from an export's run: the pictures are made on a few threads, as the engine makes them,
// and written in order.
class StoreSink : public GifSink {
public:
    StoreSink(std::shared_ptr<FrameStore> store, const SinkOrder& order)
        : _store(std::move(store)), _grade(order.grade), _counted(order.written), _workers(std::clamp(order.threads - 1, 0, 8))
    {
        FrameStore& s = *_store;
        s._size = order.size;
        s._settings = order.settings;
        s._timing = order.timing;
        s._expected = order.frames;
        s._sampled_pass = samples_apart(order.frames, order.size, order.settings.reverse);
        s._stride = gif::Histogram::stride(order.frames, order.size);
        s.open();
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
        FrameStore& s = *_store;
        const bool sampling = pass == 0 && s._sampled_pass;
        // The palette pass keeps the frames the engine's histogram would take.
        if (sampling && s._sampled_taken++ % s._stride != 0)
            return;
        std::shared_ptr<AVFrame> frame(av_frame_clone(retimed), [](AVFrame* f) { av_frame_free(&f); });
        if (!frame)
            throw vellumo::AvError(AVERROR(ENOMEM));
        _pending.emplace_back(sampling ? FrameStore::Kind::sampled : FrameStore::Kind::full,
                              _workers.submit([this, frame] { return engine_picture(frame.get(), _store->_size, _grade); }));
        while (static_cast<int>(_pending.size()) > std::max(1, _workers.count()))
            put_oldest();
    }

    void ends_at(double seconds) override { _store->_seconds = seconds; }
    void end_pass(int) override
    {
        while (!_pending.empty())
            put_oldest();
    }
    void finish() override
    {
        end_pass(0);
        errno = 0;
        if (!_store->_file.flush())
            throw vellumo::write_failed(_store->_file.fileName(), errno != 0 ? errno : EIO);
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
    std::deque<std::pair<FrameStore::Kind, std::future<QImage>>> _pending;
    gif::Workers _workers;  // last: its tasks read the members above
};

std::uint64_t FrameStore::bytes_for(std::int64_t frames, QSize size, bool reverse)
{
    const auto count = std::uint64_t(std::max<std::int64_t>(1, frames));
    const auto stride = std::uint64_t(gif::Histogram::stride(frames, size));
    const std::uint64_t sampled = samples_apart(frames, size, reverse) ? (count + stride - 1) / stride : 0;
    return (count + sampled) * picture_bytes(size);
}

bool FrameStore::room_for(std::int64_t frames, QSize size, bool reverse)
{
    const std::uint64_t bytes = bytes_for(frames, size, reverse);
    const QStorageInfo folder(QDir::tempPath());
    return bytes <= MOST_BYTES && (!folder.isValid() || double(bytes) <= double(folder.bytesAvailable()) / 2);
}

std::unique_ptr<GifSink> FrameStore::sink(const std::shared_ptr<FrameStore>& store, const SinkOrder& order)
{
    return std::make_unique<StoreSink>(store, order);
}

std::uint64_t FrameStore::bytes() const
{
    return std::uint64_t(_sampled + _full) * picture_bytes(_size);
}

bool FrameStore::holds(const encoder::Settings& settings) const
{
    return std::abs(_settings.fps - gif_timing::playable(settings.fps)) < 1e-9 && _settings.width == settings.width &&
           _settings.height == settings.height;
}

void FrameStore::open()
{
    _file.setFileTemplate(QDir(QDir::tempPath()).filePath(QStringLiteral("vellumo-tries-XXXXXX.rgb")));
    errno = 0;
    if (!_file.open())
        throw vellumo::write_failed(_file.fileTemplate(), errno, _file.errorString());
    // Read and written through the open file only: without a name, a kill leaves nothing behind.
    QFile::remove(_file.fileName());
}

void FrameStore::put(Kind kind, const QImage& picture)
{
    const qint64 row = qint64(_size.width()) * 3;
    for (int y = 0; y < _size.height(); ++y) {
        errno = 0;
        if (_file.write(reinterpret_cast<const char*>(picture.constScanLine(y)), row) != row)
            throw vellumo::write_failed(_file.fileName(), errno, _file.errorString());
    }
    ++(kind == Kind::sampled ? _sampled : _full);
}

QImage FrameStore::picture(Kind kind, std::int64_t index) const
{
    QImage picture(_size, QImage::Format_RGB888);
    if (picture.isNull())
        throw vellumo::AvError(AVERROR(ENOMEM));
    const qint64 row = qint64(_size.width()) * 3;
    const std::int64_t at = kind == Kind::sampled ? index : _sampled + index;
    const std::lock_guard lock(_reading);
    bool read = _file.seek(qint64(at) * row * _size.height());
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
    if (_full == 0)
        throw vellumo::empty_stretch();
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
    const bool palette_apart = engine.passes() > 1;
    if (!palette_apart) {
        first = 0;
        count = _full;
    }
    first = std::clamp<std::int64_t>(first, 0, std::max<std::int64_t>(0, _full - 1));
    count = std::clamp<std::int64_t>(count, 1, _full - first);
    if (palette_apart) {
        // The palette pass as the export's: the frames its skim kept, or every frame when it had none.
        if (_sampled_pass) {
            for (std::int64_t i = 0; i < _sampled_taken; ++i)
                feed(0, Kind::sampled, i / _stride);
        } else {
            for (std::int64_t i = 0; i < _full; ++i)
                feed(0, Kind::full, i);
        }
        engine.end_pass(0);
    }
    const int pass = palette_apart ? 1 : 0;
    const bool backwards = settings.reverse && palette_apart;
    for (std::int64_t k = 0; k < count; ++k)
        feed(pass, Kind::full, backwards ? first + count - 1 - k : first + k);
    engine.end_pass(pass);
    engine.end_at(_seconds);
    engine.finish();
    engine.commit();
    return QFileInfo(destination).size();
}
