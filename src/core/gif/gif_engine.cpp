#include "core/gif/gif_engine.h"

#include "core/base/error.h"

#include <QDir>
#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace gif {

Engine::Engine(const QString& destination, QSize size, const Options& options, std::int64_t frames,
               const gif_timing::Timing& timing, int threads)
    : _workers(threads),
      _size(size),
      _reverse(options.reverse),
      _spooling(spools(frames, size)),
      _strength(options.diffusion),
      _keep(options.stillness),
      _grain(options.grain),
      _budget(options.error_budget),
      _stride(Histogram::stride(frames, size)),
      _histogram(options.colours, options.flat_colours),
      _writer(destination, size, timing, _workers)
{
#ifdef __GLIBC__
    // Pictures go straight back to the system when freed. Otherwise glibc raises its threshold after the
    // first large free and each thread's heap keeps pictures it freed, so memory would creep up with the
    // length of the stretch.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

bool Engine::spools(std::int64_t frames, QSize size)
{
    return std::uint64_t(std::max<std::int64_t>(0, frames)) * std::uint64_t(size.width()) *
               std::uint64_t(size.height()) * 3 <= SPOOL_BYTES;
}

Engine::~Engine()
{
    // Every task refers to members below the pool: all of them run out, failed or not, before any goes.
    _workers.join();
}

void Engine::take(int pass, std::function<QImage()> picture)
{
    const std::int64_t index = _taken++;
    if (pass == 0 && !_spooling && index % _stride != 0)
        return;
    _pending.emplace_back(index, _workers.submit(std::move(picture)));
    // A little under half the threads converting while the others remap and compress keeps them all busy;
    // each frame in flight holds its picture and its decoded frame, so more only cost memory (measured: two
    // more frames, 14 MB more at 1080p ProRes, no faster). The palette pass's samples come far apart, and
    // each goes on to the histogram when the next comes, so that the last is added soon after the pass.
    const int in_flight = pass == 0 && !_spooling ? 1 : std::max(1, _workers.count() / 2 - 1);
    while (static_cast<int>(_pending.size()) > in_flight)
        use_oldest(pass);
}

void Engine::use_oldest(int pass)
{
    auto [index, next] = std::move(_pending.front());
    _pending.pop_front();
    const QImage picture = worded(next);
    if (picture.isNull())
        throw vellumo::AvError(AVERROR(ENOMEM));  // QImage says an allocation failed only this way
    if (picture.size() != _size || picture.format() != QImage::Format_RGB888)
        throw vellumo::Error(QStringLiteral("a frame came out at the wrong size"));
    if (pass > 0) {
        write(picture);
        return;
    }
    if (index % _stride == 0) {
        // One picture after the other into the histogram, beside the decoding; the pictures waiting for
        // their turn are at most the histogram's budget.
        _added = _workers.submit([this, picture, before = _added] {
                             if (before.valid())
                                 before.get();
                             _histogram.add(picture);
                         }).share();
    }
    if (_spooling)
        spool(picture);
}

void Engine::end_pass(int pass)
{
    while (!_pending.empty())
        use_oldest(pass);
    if (pass == 0) {
        if (_taken == 0)
            throw vellumo::empty_stretch();
        // Quantised while the source is opened again and the next pass starts decoding.
        _palette = _workers.submit([this, added = _added] {
            if (added.valid())
                added.get();
            return _histogram.build();
        });
    }
    _taken = 0;
}

void Engine::use_palette(const Palette& palette)
{
    std::promise<Palette> given;
    given.set_value(palette);
    _palette = given.get_future();
}

Remapper& Engine::remapper()
{
    if (!_remapper) {
        const Palette& palette = _used.emplace(worded(_palette));
        // A flat stretch's few colours are exact: keeping the one on screen or straying within a budget
        // would trail and smear its edges (text scrolling by), and its files are small without either.
        _remapper.emplace(palette, _strength, palette.flat ? 0 : _keep, palette.flat ? 0 : _grain);
        _writer.start(palette, palette.flat ? 0 : _budget);
    }
    return *_remapper;
}

void Engine::finish()
{
    remapper();
    // What is still buffered goes out first: a full temporary folder is reported here, with the reason.
    errno = 0;
    if (_spool && !_spool->flush())
        throw vellumo::write_failed(_spool->fileName(), errno != 0 ? errno : EIO);
    for (std::int64_t i = 0; i < _spooled; ++i)
        write(unspool(_reverse ? _spooled - 1 - i : i));
    _writer.finish();
}

void Engine::write(const QImage& picture)
{
    _shown = remapper().start(std::make_shared<const QImage>(picture), _shown, _workers);
    _writer.add(_shown.indices, _shown.bands);
}

void Engine::spool(const QImage& picture)
{
    if (!_spool) {
        _spool.emplace(QDir(QDir::tempPath()).filePath(QStringLiteral("vellumo-frames-XXXXXX.rgb")));
        errno = 0;
        if (!_spool->open())
            throw vellumo::write_failed(_spool->fileTemplate(), errno, _spool->errorString());
        // Read and written through the open file only: without a name, a kill leaves nothing behind.
        QFile::remove(_spool->fileName());
    }
    const qint64 row = qint64(_size.width()) * 3;
    for (int y = 0; y < _size.height(); ++y) {
        errno = 0;
        if (_spool->write(reinterpret_cast<const char*>(picture.constScanLine(y)), row) != row)
            throw vellumo::write_failed(_spool->fileName(), errno, _spool->errorString());
    }
    ++_spooled;
}

QImage Engine::unspool(std::int64_t index)
{
    const auto unreadable = [this] {
        const QString reason = _spool->errorString();
        return vellumo::Error(QStringLiteral("Không đọc được %1 (%2)").arg(_spool->fileName(), reason),
                              {QStringLiteral("err.read"), {{QStringLiteral("path"), _spool->fileName()}, {QStringLiteral("lib"), reason}}});
    };
    const qint64 row = qint64(_size.width()) * 3;
    QImage picture(_size, QImage::Format_RGB888);
    if (picture.isNull())
        throw vellumo::AvError(AVERROR(ENOMEM));
    if (!_spool->seek(index * row * _size.height()))
        throw unreadable();
    for (int y = 0; y < _size.height(); ++y) {
        if (_spool->read(reinterpret_cast<char*>(picture.scanLine(y)), row) != row)
            throw unreadable();
    }
    return picture;
}

}  // namespace gif
