#include "core/gif/gif_frames.h"

#include "core/base/error.h"

#include <QRect>
#include <algorithm>
#include <cerrno>
#include <optional>

namespace gif {

namespace {

void put_word(QByteArray& out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8 & 0xFF));
}

// The header, the screen with its colour table, and the block that loops the animation forever.
QByteArray header(QSize screen, const std::vector<Colour>& table, int bits)
{
    QByteArray out("GIF89a");
    put_word(out, screen.width());
    put_word(out, screen.height());
    out.append(char(0x80 | 0x70 | (bits - 1)));  // a global table of 2^bits, 8 bits a primary
    out.append(2, '\0');                          // background 0, square pixels
    for (const Colour& colour : table)
        out.append(reinterpret_cast<const char*>(colour.data()), 3);
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    return out;
}

// A frame's control block: left in place for the next frame, shown for `delay_cs`, with its transparent
// index when it has one.
void put_control(QByteArray& out, int delay_cs, std::optional<int> transparent)
{
    out.append("\x21\xF9\x04", 3);
    out.append(char(1 << 2 | (transparent ? 1 : 0)));
    put_word(out, delay_cs);
    out.append(char(transparent.value_or(0xFF)));
    out.append('\0');
}

void put_descriptor(QByteArray& out, const QRect& box)
{
    out.append(',');
    put_word(out, box.x());
    put_word(out, box.y());
    put_word(out, box.width());
    put_word(out, box.height());
    out.append('\0');  // the global table, not interlaced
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

FrameWriter::FrameWriter(const QString& destination, QSize size, const gif_timing::Timing& timing, Workers& workers)
    : _file(destination), _size(size), _timing(timing), _workers(workers)
{
    // Unbuffered: frames are written whole, and a write that fails must fail here with its reason.
    errno = 0;
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw vellumo::write_failed(destination, errno, _file.errorString());
}

void FrameWriter::start(const Palette& palette, double budget)
{
    _near.emplace(palette, budget);
    _transparent = palette.size();
    while ((1 << _table_bits) < palette.size() + 1)
        ++_table_bits;
    _table = palette.colours;
    _table.resize(std::size_t(1) << _table_bits, Colour{0, 0, 0});

    put(header(_size, _table, _table_bits));
}

FrameWriter::~FrameWriter()
{
    // Compression still running refers to this writer; an uncommitted QSaveFile removes its file.
    for (std::future<QByteArray>& frame : _pending)
        frame.wait();
}

void FrameWriter::add(Indices frame, std::vector<std::shared_future<void>> ready)
{
    const std::int64_t n = _count++;
    if (!_timing.keeps(n))
        return;
    if (_held)
        compress(_held->n, std::move(_held->frame), std::move(_held->ready), false);
    _held = Held{n, std::move(frame), std::move(ready)};
}

void FrameWriter::compress(std::int64_t n, Indices frame, std::vector<std::shared_future<void>> ready, bool last)
{
    const int delay = _timing.delay_cs(n, last);
    Indices before = _previous;
    _previous = frame;
    // The frame's bands were queued before this task, and each waited for the same band of the frame before.
    _pending.push_back(_workers.submit([this, frame, before, delay, ready = std::move(ready)]() {
        for (const std::shared_future<void>& band : ready)
            band.get();
        QRect box = changed(*frame, before.get(), _size);
        if (box.isEmpty())
            box = QRect(0, 0, 1, 1);  // a frame with nothing new still takes its time on screen

        QByteArray bytes;
        put_control(bytes, delay, before ? std::optional(_transparent) : std::nullopt);
        put_descriptor(bytes, box);
        Lzw lzw(_table_bits);
        // A local copy: the bytes written could alias the member, which would keep the loop from vectorising.
        const auto transparent = static_cast<std::uint8_t>(_transparent);
        const int w = box.width();
        std::vector<std::uint8_t> line(static_cast<std::size_t>(w));
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const std::uint8_t* row = frame->data() + std::size_t(y) * _size.width() + box.x();
            if (before) {
                // A blank frame's one pixel is unchanged too, so it is transparent.
                const std::uint8_t* old = before->data() + std::size_t(y) * _size.width() + box.x();
                for (int x = 0; x < w; ++x)
                    line[x] = row[x] == old[x] ? transparent : row[x];
                lzw.add(line, std::span(old, std::size_t(w)), transparent, *_near);
            } else {
                std::copy_n(row, w, line.data());
                lzw.add(line, {}, transparent, *_near);
            }
        }
        lzw.finish(bytes);
        return bytes;
    }));
    // Each frame is many band tasks and one compression: half as many frames as threads keep them all busy.
    while (static_cast<int>(_pending.size()) > _workers.count() / 2 + 1)
        write_oldest();
}

void FrameWriter::write_oldest()
{
    std::future<QByteArray> next = std::move(_pending.front());
    _pending.pop_front();
    const QByteArray bytes = worded(next);
    put(bytes);
    if (written)
        written();
}

void FrameWriter::finish()
{
    if (_held)
        compress(_held->n, std::move(_held->frame), std::move(_held->ready), true);
    _held.reset();
    while (!_pending.empty())
        write_oldest();
    put(QByteArray(1, ';'));
}

void FrameWriter::commit()
{
    errno = 0;
    if (!_file.commit())
        throw vellumo::write_failed(_file.fileName(), errno, _file.errorString());
}

void FrameWriter::put(const QByteArray& bytes)
{
    errno = 0;
    if (_file.write(bytes) != bytes.size())
        throw vellumo::write_failed(_file.fileName(), errno, _file.errorString());
}

}  // namespace gif
