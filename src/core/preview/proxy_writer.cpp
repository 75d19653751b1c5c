/*
 * Turns a run of raw frames into one encoded MOV file with libavcodec and libavformat. The
 * constructor sets up container, encoder, stream, file and header in that order, since each step
 * uses the one before. write() then passes frames through the encoder into the muxer, and finish()
 * drains it and completes the file, so it belongs after the last write(). One packet is reused by
 * both.
 */
#include "core/preview/proxy_writer.h"

#include "core/base/file_checks.h"
#include "core/preview/proxy.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavutil/dict.h>
}

namespace {

// Owns an option list for the length of one call that takes it.
struct Options {
    AVDictionary* list = nullptr;
    // An FFmpeg open call leaves in the list the entries it did not use; they are freed here, also
    // when a failed check throws.
    ~Options() { av_dict_free(&list); }
    void set(const char* key, const QByteArray& value) { av_dict_set(&list, key, value.constData(), 0); }
};

}  // namespace

ProxyWriter::ProxyWriter(const QString& path, QSize size, AVRational rate, AVRational time_base, int threads,
                         const av::Colours& colours)
    : _packet(av::make_packet())
{
    AVFormatContext* output = nullptr;
    av::check(avformat_alloc_output_context2(&output, nullptr, "mov", nullptr));
    _output.reset(output);

    const AVCodec* codec = avcodec_find_encoder_by_name(proxy::ENCODER);
    if (!codec)
        throw vellumo::AvError(AVERROR_ENCODER_NOT_FOUND);
    _encoder.reset(avcodec_alloc_context3(codec));
    if (!_encoder)
        throw vellumo::AvError(AVERROR(ENOMEM));
    _encoder->width = size.width();
    _encoder->height = size.height();
    _encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    _encoder->time_base = time_base;
    _encoder->framerate = rate;
    _encoder->color_primaries = colours.primaries;
    _encoder->color_trc = colours.transfer;
    _encoder->colorspace = colours.space;
    _encoder->color_range = AVCOL_RANGE_MPEG;
    // MOV keeps the codec headers once in the file header instead of in the stream, and the
    // encoder must know this before it is opened.
    if (_output->oformat->flags & AVFMT_GLOBALHEADER)
        _encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    {
        Options options;
        for (const auto& [key, value] : proxy::OPTIONS)
            options.set(key, value);
        options.set("threads", QByteArray::number(threads));
        av::check(avcodec_open2(_encoder.get(), codec, &options.list));
    }

    _stream = avformat_new_stream(_output.get(), nullptr);
    if (!_stream)
        throw vellumo::AvError(AVERROR(ENOMEM));
    _stream->time_base = time_base;
    _stream->avg_frame_rate = rate;
    // Copied only after avcodec_open2, because opening the encoder is what fills in its header
    // data.
    av::check(avcodec_parameters_from_context(_stream->codecpar, _encoder.get()));

    Options files;
    files.list = av::only_files();
    const QByteArray url = file_checks::ffmpeg_file_url(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
    av::check(avio_open2(&_output->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &files.list));
    // The track keeps the proxy's own time base, so frame i is stored with timestamp i.
    Options muxing;
    // With a time base of 1/30 the track counts 30 units a second; left to itself, the muxer may
    // choose a finer scale.
    muxing.set("video_track_timescale", QByteArray::number(time_base.den));
    av::check(avformat_write_header(_output.get(), &muxing.list));
}

ProxyWriter::~ProxyWriter()
{
    // avio_closep nulls the pointer, so after finish() this does nothing.
    if (_output)
        avio_closep(&_output->pb);
}

void ProxyWriter::write(const AVFrame* frame)
{
    av::encode_and_write(_encoder.get(), frame, _output.get(), _stream, _packet.get());
}

void ProxyWriter::finish()
{
    // A null frame makes the encoder give up the packets it still holds, which must be in the file
    // before the trailer is written.
    av::encode_and_write(_encoder.get(), nullptr, _output.get(), _stream, _packet.get());
    av::check(av_write_trailer(_output.get()));
    // Closing flushes the last buffered bytes, so a write error such as a full disk may show only
    // here.
    av::check(avio_closep(&_output->pb));
}
