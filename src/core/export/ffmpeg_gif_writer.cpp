#include "core/export/ffmpeg_gif_writer.h"

#include <cerrno>

extern "C" {
#include <libavutil/opt.h>
}

namespace av {

namespace {

constexpr int IO_BUFFER = 1 << 16;

// The system's reason is kept: QSaveFile words some failures (a file grown past its limit) as unknown.
int write_to_file(void* opaque, uint8_t* data, int size)
{
    auto* writer = static_cast<GifWriter::Sink*>(opaque);
    const qint64 written = writer->file.write(reinterpret_cast<const char*>(data), size);
    if (written == size)
        return size;
    writer->error = errno;
    return AVERROR(EIO);
}

}  // namespace

GifWriter::GifWriter(const QString& destination, QSize size, const gif_timing::Timing& timing)
    : _file(destination), _sink{_file}, _timing(timing), _packet(make_packet())
{
    // Unbuffered: the muxer buffers already, and a write that fails must fail here, not unseen at commit.
    errno = 0;
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw vellumo::write_failed(destination, errno, _file.errorString());

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!codec)
        throw vellumo::AvError(AVERROR_ENCODER_NOT_FOUND);
    _encoder.reset(avcodec_alloc_context3(codec));
    if (!_encoder)
        throw vellumo::AvError(AVERROR(ENOMEM));
    _encoder->width = size.width();
    _encoder->height = size.height();
    _encoder->pix_fmt = AV_PIX_FMT_PAL8;
    // The muxer's delays are the differences of the time stamps, in hundredths of a second.
    _encoder->time_base = {1, 100};
    _encoder->framerate = _timing.rate;
    check(avcodec_open2(_encoder.get(), codec, nullptr));

    AVFormatContext* output = nullptr;
    check(avformat_alloc_output_context2(&output, nullptr, "gif", nullptr));
    _output.reset(output);
    auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER));
    _io.reset(avio_alloc_context(buffer, IO_BUFFER, 1, &_sink, nullptr, write_to_file, nullptr));
    if (!_io) {
        av_free(buffer);
        throw vellumo::AvError(AVERROR(ENOMEM));
    }
    _output->pb = _io.get();
    _output->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVStream* stream = avformat_new_stream(_output.get(), nullptr);
    if (!stream)
        throw vellumo::AvError(AVERROR(ENOMEM));
    stream->time_base = _encoder->time_base;
    check(avcodec_parameters_from_context(stream->codecpar, _encoder.get()));

    AVDictionary* options = nullptr;
    av_dict_set(&options, "loop", "0", 0);
    const int header = avformat_write_header(_output.get(), &options);
    av_dict_free(&options);
    check(header);
    _open = true;
}

void GifWriter::IoCloser::operator()(AVIOContext* io) const
{
    av_freep(&io->buffer);
    avio_context_free(&io);
}

GifWriter::~GifWriter()
{
    // The muxer holds back one packet until its trailer; a run that stops early still lets it go. What it
    // writes goes into the uncommitted file, which QSaveFile removes when it is destroyed.
    if (_open)
        av_write_trailer(_output.get());
    _output.reset();  // frees the muxer; with a custom I/O context it leaves _io alone
}

template <typename Step>
void GifWriter::writing(Step step)
{
    try {
        step();
    } catch (const vellumo::AvError&) {
        if (_sink.error == 0)
            throw;
        throw vellumo::write_failed(_file.fileName(), _sink.error);
    }
}

void GifWriter::write(AVFrame* frame)
{
    if (!_timing.keeps(_frames))
        return;
    frame->pts = _timing.start_cs(_frames++);
    writing([&] { encode_and_write(_encoder.get(), frame, _output.get(), _output->streams[0], _packet.get(), 1); });
}

void GifWriter::finish()
{
    writing([&] {
        encode_and_write(_encoder.get(), nullptr, _output.get(), _output->streams[0], _packet.get(), 1);
        // The last frame shows until the end of the GIF.
        if (_frames > 0)
            check(av_opt_set_int(_output->priv_data, "final_delay", _timing.delay_cs(_frames - 1, true), 0));
        _open = false;
        check(av_write_trailer(_output.get()));
        avio_flush(_io.get());
        check(_io->error);
    });
}

void GifWriter::commit()
{
    errno = 0;
    if (!_file.commit())
        throw vellumo::write_failed(_file.fileName(), errno, _file.errorString());
}

}  // namespace av
