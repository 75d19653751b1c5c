/*
 * Reads a GIF back for tests: frames and durations through FFmpeg's demuxer and decoder, the loop
 * count from the raw bytes. An error thrown while decoding gives an empty Gif, without the frames
 * read so far.
 */
#include "gif_reader.h"

#include "core/av/av.h"

#include <QFile>

namespace gif_reader {

namespace {

int loop_count(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("NETSCAPE2.0");
    // The 11-byte name is followed by a block size, an identifier, the count's low and high bytes
    // and a terminator, so the count sits at offsets 13 and 14 and the block ends at 16.
    if (at < 0 || at + 16 > bytes.size())
        return -1;
    const auto low = static_cast<unsigned char>(bytes[at + 13]);
    const auto high = static_cast<unsigned char>(bytes[at + 14]);
    return low | (high << 8);
}

}  // namespace

Gif read(const QString& path)
{
    Gif gif;
    try {
        const av::FormatContext format = av::open_input(path);
        AVStream* stream = format->streams[av::first_video_stream(format.get())];
        const av::CodecContext decoder = av::open_decoder(stream);
        const av::Packet packet = av::make_packet();
        const av::Frame frame = av::make_frame();
        const AVRational centiseconds{1, 100};
        auto receive = [&] {
            while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
                gif.frames << av::to_rgb888(frame.get());
                av_frame_unref(frame.get());
            }
        };
        while (av_read_frame(format.get(), packet.get()) >= 0) {
            gif.durations_cs << static_cast<int>(av_rescale_q(packet->duration, stream->time_base, centiseconds));
            av::check(avcodec_send_packet(decoder.get(), packet.get()));
            av_packet_unref(packet.get());
            receive();
        }
        // A null packet tells the decoder that the input has ended, so the last receive() gets any
        // frames it still holds.
        avcodec_send_packet(decoder.get(), nullptr);
        receive();
    } catch (const vellumo::Error&) {
        return {};
    }
    gif.loop = loop_count(path);
    return gif;
}

// Goes row by row and returns the first pixel too far from its palette colour. `decoded` must be
// packed RGB, with one index per pixel in `indices`. Squared distances are compared: with `within`
// 3 the limit is 9, so channel differences of 2, 2, 1 pass and 3, 1, 0 fail.
std::optional<QPoint> first_difference(const QImage& decoded, const std::vector<std::uint8_t>& indices,
                                       const gif::Palette& palette, double within)
{
    const double limit = within * within;
    for (int y = 0; y < decoded.height(); ++y) {
        const std::uint8_t* row = decoded.constScanLine(y);
        for (int x = 0; x < decoded.width(); ++x) {
            const gif::Colour& expected = palette.colours[indices[std::size_t(y) * decoded.width() + x]];
            double distance = 0;
            for (int c = 0; c < 3; ++c)
                distance += (row[x * 3 + c] - expected[c]) * (row[x * 3 + c] - expected[c]);
            if (distance > limit)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

}  // namespace gif_reader
