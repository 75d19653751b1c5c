/*
 * Opens a media file, decodes its first video stream frame by frame and converts frames to RGB
 * images. open_source chains the demuxer, stream and decoder set-up, and next_frame then drives
 * that demuxer and decoder until the stream runs out. Negative FFmpeg codes go through check and
 * become exceptions, except the two that next_frame reads as "needs more input" and "finished".
 */
#include "av.h"

#include <QFile>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
}

namespace av {

QString error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

int check(int code)
{
    if (code < 0)
        throw vellumo::AvError(error_text(code));
    return code;
}

Frame make_frame()
{
    Frame frame(av_frame_alloc());
    if (!frame)
        throw vellumo::AvError(error_text(AVERROR(ENOMEM)));
    return frame;
}

Packet make_packet()
{
    Packet packet(av_packet_alloc());
    if (!packet)
        throw vellumo::AvError(error_text(AVERROR(ENOMEM)));
    return packet;
}

FormatContext open_input(const QString& path)
{
    AVFormatContext* raw = nullptr;
    // On failure FFmpeg frees the context itself and leaves raw null, so the holder needs to take
    // ownership only after the check.
    check(avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr));
    FormatContext format(raw);
    // Some containers carry too little in their header, so packets are read ahead here to fill in
    // the codec parameters that the decoder set-up relies on.
    check(avformat_find_stream_info(format.get(), nullptr));
    return format;
}

int first_video_stream(const AVFormatContext* format)
{
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return static_cast<int>(i);
    }
    return -1;
}

CodecContext open_decoder(const AVStream* stream, Threading threading)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw vellumo::AvError(error_text(AVERROR_DECODER_NOT_FOUND));
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context)
        throw vellumo::AvError(error_text(AVERROR(ENOMEM)));
    check(avcodec_parameters_to_context(context.get(), stream->codecpar));
    // Tells the decoder the unit of packet timestamps; like the threading fields, it has to be set
    // before avcodec_open2.
    context->pkt_timebase = stream->time_base;
    context->thread_count = threading.count;
    context->thread_type = threading.type;
    check(avcodec_open2(context.get(), codec, nullptr));
    return context;
}

AVStream* video_stream(const FormatContext& format)
{
    const int index = first_video_stream(format.get());
    if (index < 0)
        throw vellumo::Error(QStringLiteral("File không có video stream."));
    return format->streams[index];
}

Source open_source(const QString& path, Threading threading)
{
    Source source;
    source.format = open_input(path);
    // The stream belongs to the format context, so this pointer is valid only as long as
    // source.format lives.
    source.stream = video_stream(source.format);
    source.decoder = open_decoder(source.stream, threading);
    return source;
}

bool next_frame(Source& source, AVFrame* frame)
{
    Packet packet = make_packet();
    for (;;) {
        // Asks for a frame before reading, since one packet can yield several frames or none.
        const int received = avcodec_receive_frame(source.decoder.get(), frame);
        if (received == 0)
            return true;
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN))
            check(received);

        const int read = av_read_frame(source.format.get(), packet.get());
        if (read == AVERROR_EOF) {
            // A null packet starts draining: later receives return the frames still held back for
            // reordering or threading, then AVERROR_EOF, which ends the loop.
            check(avcodec_send_packet(source.decoder.get(), nullptr));
            continue;
        }
        check(read);
        if (packet->stream_index == source.stream->index)
            check(avcodec_send_packet(source.decoder.get(), packet.get()));
        // Packets of other streams are released too, because the next av_read_frame would
        // overwrite the reference and leak it.
        av_packet_unref(packet.get());
    }
}

QImage to_rgb888(const AVFrame* frame, QSize size)
{
    if (size.isEmpty())
        size = QSize(frame->width, frame->height);
    Sws sws(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                           size.width(), size.height(), AV_PIX_FMT_RGB24, SWS_BICUBIC,
                           nullptr, nullptr, nullptr));
    if (!sws)
        throw vellumo::AvError(error_text(AVERROR(EINVAL)));

    const int colorspace = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame->colorspace;
    const int* coefficients = sws_getCoefficients(colorspace);
    // Untagged frames count as limited range, where 8-bit luma 16 is black and 235 is white.
    const int full_range = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // The output is full range; brightness 0 and 1 << 16, which is 1.0 in 16.16 fixed point, leave
    // contrast and saturation unchanged.
    sws_setColorspaceDetails(sws.get(), coefficients, full_range, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             0, 1 << 16, 1 << 16);

    QImage image(size, QImage::Format_RGB888);
    if (image.isNull())
        throw vellumo::AvError(error_text(AVERROR(ENOMEM)));
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    // QImage pads rows to 4 bytes, so a 101-pixel row takes 304 bytes, not 303.
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    check(sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, planes, strides));
    return image;
}

}  // namespace av
