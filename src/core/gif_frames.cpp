#include "gif_frames.h"

#include "error.h"

#include <QRect>
#include <algorithm>
#include <cerrno>
#include <gif_lib.h>

extern "C" {
#include <libavutil/rational.h>
}

namespace gif {

namespace {

// giflib writes into memory; the engine takes the pieces it needs and writes the file itself, so frames
// can be compressed apart and in parallel.
class MemoryGif {
public:
    MemoryGif(QSize screen, const std::vector<Colour>& table, int bits)
    {
        int error = 0;
        _gif = EGifOpen(&_bytes, &MemoryGif::append, &error);
        if (!_gif)
            throw vellumo::Error(QStringLiteral("giflib: %1").arg(GifErrorString(error)));
        ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
        if (!map)
            fail(E_GIF_ERR_NOT_ENOUGH_MEM);
        for (std::size_t i = 0; i < table.size(); ++i)
            map->Colors[i] = GifColorType{table[i][0], table[i][1], table[i][2]};
        EGifSetGifVersion(_gif, true);
        const int put = EGifPutScreenDesc(_gif, screen.width(), screen.height(), 8, 0, map);
        GifFreeMapObject(map);
        if (put != GIF_OK)
            fail(_gif->Error);
    }
    ~MemoryGif()
    {
        int error = 0;
        EGifCloseFile(_gif, &error);
    }
    MemoryGif(const MemoryGif&) = delete;
    MemoryGif& operator=(const MemoryGif&) = delete;

    GifFileType* get() { return _gif; }
    QByteArray& bytes() { return _bytes; }
    void check(int result)
    {
        if (result != GIF_OK)
            fail(_gif->Error);
    }

private:
    static int append(GifFileType* gif, const GifByteType* data, int size)
    {
        static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size);
        return size;
    }
    [[noreturn]] static void fail(int error)
    {
        throw vellumo::Error(QStringLiteral("giflib: %1").arg(GifErrorString(error)));
    }

    QByteArray _bytes;
    GifFileType* _gif = nullptr;
};

// Hundredths of a second from the start to the beginning of frame `n`, rounded to the nearest.
std::int64_t start_cs(std::int64_t n, std::int64_t num, std::int64_t den)
{
    return (n * 100 * den + num / 2) / num;
}

// The rectangle of pixels that differ from the frame before, or the whole frame for the first one.
QRect changed(const std::vector<std::uint8_t>& frame, const std::vector<std::uint8_t>* before, QSize size)
{
    if (!before)
        return QRect(QPoint(0, 0), size);
    int left = size.width(), right = -1, top = size.height(), bottom = -1;
    for (int y = 0; y < size.height(); ++y) {
        const std::uint8_t* row = frame.data() + std::size_t(y) * size.width();
        const std::uint8_t* old = before->data() + std::size_t(y) * size.width();
        int first = 0;
        while (first < size.width() && row[first] == old[first])
            ++first;
        if (first == size.width())
            continue;
        int last = size.width() - 1;
        while (row[last] == old[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(left, top, right - left + 1, bottom - top + 1);
}

}  // namespace

FrameWriter::FrameWriter(const QString& destination, QSize size, double fps, Workers& workers)
    : _file(destination), _size(size), _workers(workers)
{
    // Unbuffered, so a failed write leaves the system's reason in errno.
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw vellumo::Error(QStringLiteral("Không ghi được %1 (%2)").arg(destination, _file.errorString()));
    const AVRational rate = av_d2q(fps, 1000);
    _rate_num = rate.num;
    _rate_den = rate.den;
}

void FrameWriter::start(const Palette& palette)
{
    _transparent = palette.size();
    while ((1 << _table_bits) < palette.size() + 1)
        ++_table_bits;
    _table = palette.colours;
    _table.resize(std::size_t(1) << _table_bits, Colour{0, 0, 0});

    // Header, screen, colour table and the loop-forever block; giflib's trailer stays out.
    MemoryGif header(_size, _table, _table_bits);
    const GifByteType loop[3]{1, 0, 0};
    header.check(EGifPutExtensionLeader(header.get(), APPLICATION_EXT_FUNC_CODE));
    header.check(EGifPutExtensionBlock(header.get(), 11, "NETSCAPE2.0"));
    header.check(EGifPutExtensionBlock(header.get(), 3, loop));
    header.check(EGifPutExtensionTrailer(header.get()));
    put(header.bytes());
}

FrameWriter::~FrameWriter()
{
    // Compression still running refers to this writer's table; an uncommitted QSaveFile removes its file.
    for (std::future<QByteArray>& frame : _pending)
        frame.wait();
}

void FrameWriter::add(Indices frame, std::vector<std::shared_future<void>> ready)
{
    const std::int64_t n = _count++;
    const int delay = static_cast<int>(start_cs(n + 1, _rate_num, _rate_den) - start_cs(n, _rate_num, _rate_den));
    Indices before = _previous;
    _previous = frame;
    // The frame's bands were queued before this task, and each waited for the same band of the frame before.
    _pending.push_back(_workers.submit([this, frame, before, delay, ready = std::move(ready)]() {
        for (const std::shared_future<void>& band : ready)
            band.get();
        QRect box = changed(*frame, before.get(), _size);
        const bool blank = box.isEmpty();
        if (blank)
            box = QRect(0, 0, 1, 1);  // a frame with nothing new still takes its time on screen

        MemoryGif gif(_size, _table, _table_bits);
        const qsizetype start = gif.bytes().size();
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay, before ? _transparent : NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        gif.check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension));
        gif.check(EGifPutImageDesc(gif.get(), box.x(), box.y(), box.width(), box.height(), false, nullptr));
        std::vector<GifPixelType> line(std::size_t(box.width()));
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const std::uint8_t* row = frame->data() + std::size_t(y) * _size.width() + box.x();
            const std::uint8_t* old = before ? before->data() + std::size_t(y) * _size.width() + box.x() : nullptr;
            for (int x = 0; x < box.width(); ++x)
                line[x] = blank || (old && row[x] == old[x]) ? static_cast<GifPixelType>(_transparent) : row[x];
            gif.check(EGifPutLine(gif.get(), line.data(), box.width()));
        }
        return gif.bytes().mid(start);
    }));
    // Each frame is many band tasks and one compression: half as many frames as threads keep them all busy.
    while (static_cast<int>(_pending.size()) > _workers.count() / 2 + 1)
        write_oldest();
}

void FrameWriter::write_oldest()
{
    const QByteArray bytes = _pending.front().get();
    _pending.pop_front();
    put(bytes);
    if (written)
        written();
}

void FrameWriter::finish()
{
    while (!_pending.empty())
        write_oldest();
    put(QByteArray(1, ';'));
}

void FrameWriter::commit()
{
    if (!_file.commit())
        throw vellumo::Error(QStringLiteral("Không ghi được %1 (%2)").arg(_file.fileName(), _file.errorString()));
}

void FrameWriter::put(const QByteArray& bytes)
{
    errno = 0;
    if (_file.write(bytes) != bytes.size())
        throw vellumo::write_failed(_file.fileName(), errno != 0 ? errno : EIO);
}

}  // namespace gif
