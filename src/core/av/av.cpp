#include "core/av/av.h"

#include "core/base/file_checks.h"
#include "core/av/filter_graph.h"

#include <QFile>
#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
}

namespace av {

int check(int code)
{
    if (code < 0)
        throw vellumo::AvError(code);
    return code;
}

AVDictionary* only_files()
{
    AVDictionary* options = nullptr;
    check(av_dict_set(&options, "protocol_whitelist", "file", 0));
    return options;
}

Frame make_frame()
{
    Frame frame(av_frame_alloc());
    if (!frame)
        throw vellumo::AvError(AVERROR(ENOMEM));
    return frame;
}

Packet make_packet()
{
    Packet packet(av_packet_alloc());
    if (!packet)
        throw vellumo::AvError(AVERROR(ENOMEM));
    return packet;
}

FormatContext open_input(const QString& path)
{
    const QByteArray url = file_checks::ffmpeg_file_url(file_checks::local_source(path));
    AVFormatContext* raw = nullptr;
    AVDictionary* options = only_files();
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    check(opened);
    FormatContext format(raw);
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

const AVCodec* find_decoder(const AVCodecParameters* codec)
{
    if (const AVCodec* decoder = avcodec_find_decoder(codec->codec_id))
        return decoder;
    // An unknown codec has no name of its own; the file's four-letter tag says what it claims to be.
    char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
    const QString name = codec->codec_id != AV_CODEC_ID_NONE ? QString::fromUtf8(avcodec_get_name(codec->codec_id))
                         : codec->codec_tag != 0 ? QString::fromUtf8(av_fourcc_make_string(tag, codec->codec_tag))
                                                 : QString();
    const QString library = error_text(AVERROR_DECODER_NOT_FOUND);
    if (name.isEmpty())
        throw vellumo::AvError(QStringLiteral("Không hỗ trợ codec video của file này (%1)").arg(library),
                               {QStringLiteral("err.codec_unknown"), {{QStringLiteral("lib"), library}}});
    throw vellumo::AvError(QStringLiteral("Không hỗ trợ codec video %1 của file này (%2)").arg(name, library),
                           {QStringLiteral("err.codec"), {{QStringLiteral("codec"), name}, {QStringLiteral("lib"), library}}});
}

CodecContext open_decoder(const AVStream* stream, Threading threading)
{
    const AVCodec* codec = find_decoder(stream->codecpar);
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context)
        throw vellumo::AvError(AVERROR(ENOMEM));
    check(avcodec_parameters_to_context(context.get(), stream->codecpar));
    context->pkt_timebase = stream->time_base;
    context->thread_count = threading.count;
    const AVCodecDescriptor* kind = avcodec_descriptor_get(stream->codecpar->codec_id);
    const bool slices = threading.intra_in_slices && kind && (kind->props & AV_CODEC_PROP_INTRA_ONLY) &&
                        (codec->capabilities & AV_CODEC_CAP_SLICE_THREADS);
    context->thread_type = slices ? FF_THREAD_SLICE : threading.type;
    check(avcodec_open2(context.get(), codec, nullptr));
    return context;
}

AVStream* video_stream(const FormatContext& format)
{
    const int index = first_video_stream(format.get());
    if (index < 0)
        throw vellumo::Error(QStringLiteral("File không có video stream."), {QStringLiteral("err.no_video"), {}});
    return format->streams[index];
}

Source open_source(const QString& path, Threading threading)
{
    Source source;
    source.format = open_input(path);
    source.stream = video_stream(source.format);
    source.decoder = open_decoder(source.stream, threading);
    source.shown = presentation(source.format.get(), source.stream);
    source.filter_threads = threading.count;
    const AVCodecDescriptor* codec = avcodec_descriptor_get(source.stream->codecpar->codec_id);
    source.intra_only = codec && (codec->props & AV_CODEC_PROP_INTRA_ONLY);
    return source;
}

void flush(Source& source)
{
    avcodec_flush_buffers(source.decoder.get());
    source.filters.reset();
    source.filters_ended = false;
}

namespace {

constexpr std::int64_t UNINDEXED_SEEK_MARGIN_S = 2;
constexpr std::int64_t REORDERED_SEEK_MARGIN = 16;  // frames

}  // namespace

double start_seconds(const AVStream* stream)
{
    if (stream->start_time == AV_NOPTS_VALUE || stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return 0.0;
    return static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
}

int seek_frame(Source& source, const std::vector<std::int64_t>& pts, std::int64_t index, double fps)
{
    if (index >= 0 && index < static_cast<std::int64_t>(pts.size())) {
        // MPEG-TS and -PS have no index: their seeks bisect the bytes and can land a key frame late, so
        // they aim earlier by more than a camcorder's or broadcaster's key frame interval.
        std::int64_t target = pts[index];
        if (source.format->iformat->flags & AVFMT_TS_DISCONT)
            target -= av_rescale_q(UNINDEXED_SEEK_MARGIN_S, AVRational{1, 1}, source.stream->time_base);
        // An index of decoding times puts a key frame ahead of the pictures shown before it (the B-frames
        // decoded after it): aim earlier by more than a run of them.
        const AVRational rate = source.stream->avg_frame_rate;
        // Not before the first frame: such an index would fail the seek and leave the demuxer where it stood.
        if (source.timed_by_decoding && rate.num > 0 && rate.den > 0)
            target = std::max(target - av_rescale_q(REORDERED_SEEK_MARGIN, av_inv_q(rate), source.stream->time_base), pts.front());
        return av_seek_frame(source.format.get(), source.stream->index, target, AVSEEK_FLAG_BACKWARD);
    }
    return seek_seconds(source, start_seconds(source.stream) + static_cast<double>(index) / fps);
}

int seek_seconds(Source& source, double seconds)
{
    if (source.format->iformat->flags & AVFMT_TS_DISCONT)
        seconds -= UNINDEXED_SEEK_MARGIN_S;
    seconds = std::max(seconds, start_seconds(source.stream));
    return av_seek_frame(source.format.get(), -1, static_cast<std::int64_t>(seconds * AV_TIME_BASE),
                         AVSEEK_FLAG_BACKWARD);
}

namespace {

// Failed reads in a row after which a damaged file counts as ended: a demuxer that cannot get past a
// spot keeps failing there.
constexpr int READ_FAILURES_TO_GIVE_UP = 32;

// Out of memory is the one decoding failure that skipping a picture cannot get past.
void check_memory(int code)
{
    if (code == AVERROR(ENOMEM))
        check(code);
}

// Decodes on from the current read position into `frame` as the decoder gives it; false once the stream has run out.
bool decode(Source& source, AVFrame* frame, std::int64_t skip_before, bool every_packet)
{
    Packet packet = make_packet();
    AVCodecContext* decoder = source.decoder.get();
    int failed_reads = 0;
    int failed_flushes = 0;
    for (;;) {
        const int received = avcodec_receive_frame(decoder, frame);
        if (received == 0) {
            if ((frame->flags & AV_FRAME_FLAG_CORRUPT) || frame->decode_error_flags)
                ++source.damaged;
            if (source.timed_by_decoding && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                const AVRational rate = source.stream->avg_frame_rate;
                const std::int64_t slot = rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), source.stream->time_base) : 0;
                frame->best_effort_timestamp -= decoder->has_b_frames * slot;
            }
            return true;
        }
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN)) {
            check_memory(received);
            ++source.damaged;
            continue;
        }

        const int read = av_read_frame(source.format.get(), packet.get());
        if (read == AVERROR_EOF || (read < 0 && ++failed_reads >= READ_FAILURES_TO_GIVE_UP)) {
            // A threaded decoder may answer the flush with a picture that failed earlier; it is asked again.
            const int flushed = avcodec_send_packet(decoder, nullptr);
            if (flushed < 0 && flushed != AVERROR_EOF) {
                check_memory(flushed);
                ++source.damaged;
                if (++failed_flushes >= READ_FAILURES_TO_GIVE_UP)
                    return false;
            }
            continue;
        }
        if (read < 0) {
            check_memory(read);
            continue;
        }
        failed_reads = 0;
        if (packet->stream_index == source.stream->index) {
            source.timed_by_decoding = source.timed_by_decoding || (packet->pts == AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE);
            const bool skipped =
                !every_packet && packet->pts != AV_NOPTS_VALUE &&
                ((skip_before != AV_NOPTS_VALUE && packet->pts < skip_before) || (source.unneeded && source.unneeded(packet->pts, packet->duration)));
            decoder->skip_frame = skipped ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            if (!skipped || !source.intra_only) {
                const int sent = avcodec_send_packet(decoder, packet.get());
                if (sent < 0) {
                    check_memory(sent);
                    ++source.damaged;
                }
            }
        }
        av_packet_unref(packet.get());
    }
}

// The size, in the stored orientation, a tone-mapped picture like `sample` is shrunk to before the tone map:
// the largest that fits the caller's size at the displayed proportions; empty when it needs no shrinking.
QSize shrunk(const Source& source, const AVFrame* sample)
{
    if (source.shown.hdr_transfer == 0 || source.fit.isEmpty())
        return {};
    const QSize shown = source.shown.shown(QSize(sample->width, sample->height));
    if (shown.width() <= source.fit.width() && shown.height() <= source.fit.height())
        return {};
    const double scale = std::min(static_cast<double>(source.fit.width()) / shown.width(),
                                  static_cast<double>(source.fit.height()) / shown.height());
    const QSize size(even_size(static_cast<int>(std::lround(shown.width() * scale))),
                     even_size(static_cast<int>(std::lround(shown.height() * scale))));
    return source.shown.orientation.transpose ? size.transposed() : size;
}

// The picture filters for frames like `sample`, between a buffer source and a sink.
void make_filters(Source& source, const AVFrame* sample)
{
    const QSize shrink = shrunk(source, sample);
    auto chain = std::make_shared<FilterChain>(source.filter_threads);
    AVFilterContext* input = chain->add("buffer", buffer_options(sample->width, sample->height, sample->format,
                                                                 source.stream->time_base, sample->sample_aspect_ratio));
    AVFilterContext* end = input;
    for (const FilterStep& step : source.shown.filters(shrink))
        end = chain->then(end, step.name, step.options);
    chain->set_ends(input, chain->then(end, "buffersink"));
    chain->configure();
    source.filters = std::move(chain);
    source.filters_shrink = !shrink.isEmpty();
}

}  // namespace

bool next_frame(Source& source, AVFrame* frame, std::int64_t skip_before)
{
    for (;;) {
        if (source.filters && source.filters->pull(frame)) {
            if (source.filters_shrink)
                frame->sample_aspect_ratio = {1, 1};
            turn(frame, source.shown.orientation);
            return true;
        }
        if (source.filters_ended)
            return false;
        if (!decode(source, frame, skip_before, source.shown.deinterlace)) {
            if (!source.filters)
                return false;
            source.filters->close(AV_NOPTS_VALUE);
            source.filters_ended = true;
            continue;
        }
        // The pixel shape is the stream's, as the probe tells it.
        frame->sample_aspect_ratio = source.shown.pixel_aspect;
        // A stream that does not say it is interlaced may still carry interlaced pictures.
        source.shown.deinterlace = source.shown.deinterlace || frame->interlaced_frame;
        if (!source.shown.filtered()) {
            turn(frame, source.shown.orientation);
            return true;
        }
        if (!source.filters) {
            make_filters(source, frame);
        } else if (const AVFilterLink* in = source.filters->input();
                   frame->width != in->w || frame->height != in->h || frame->format != in->format) {
            // The filters are set up for one picture size and format: a damaged picture that changed them
            // is left out like one that failed to decode.
            ++source.damaged;
            av_frame_unref(frame);
            continue;
        }
        source.filters->push(frame);
        av_frame_unref(frame);
    }
}

SwsContext* Scaler::get(const AVFrame* from, QSize size, AVPixelFormat to, AVColorRange to_range)
{
    const std::array<int, 9> wanted{from->width,          from->height,     from->format,
                                    size.width(),         size.height(),    static_cast<int>(to),
                                    space_of(from->colorspace), range_of(from->color_range), static_cast<int>(to_range)};
    if (_sws && _made_for == wanted)
        return _sws.get();
    _sws.reset(sws_getContext(from->width, from->height, static_cast<AVPixelFormat>(from->format), size.width(),
                              size.height(), to, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!_sws)
        throw vellumo::AvError(AVERROR(EINVAL));
    const AVColorSpace space = space_of(from->colorspace);
    const int colorspace = space == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : space;
    const int* coefficients = sws_getCoefficients(colorspace);
    const int full_range = range_of(from->color_range) == AVCOL_RANGE_JPEG ? 1 : 0;
    if (to == AV_PIX_FMT_RGB24) {
        sws_setColorspaceDetails(_sws.get(), coefficients, full_range, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
    } else if (to_range != AVCOL_RANGE_UNSPECIFIED) {
        sws_setColorspaceDetails(_sws.get(), coefficients, full_range, coefficients,
                                 to_range == AVCOL_RANGE_JPEG ? 1 : 0, 0, 1 << 16, 1 << 16);
    }
    _made_for = wanted;
    return _sws.get();
}

namespace {

// A picture buffer of FFmpeg's own alignment and padding, made again only when the size or format changes.
AVFrame* picture(Frame& frame, QSize size, AVPixelFormat format)
{
    if (!frame || frame->width != size.width() || frame->height != size.height() || frame->format != format) {
        frame = make_frame();
        frame->width = size.width();
        frame->height = size.height();
        frame->format = format;
        check(av_frame_get_buffer(frame.get(), 0));
    }
    return frame.get();
}

}  // namespace

QImage RgbConverter::convert(const AVFrame* frame, QSize size)
{
    if (size.isEmpty())
        size = square_size(QSize(frame->width, frame->height), frame->sample_aspect_ratio);

    // swscale's combined scale-and-convert to RGB is several times slower than scaling in the frame's
    // own format first and converting at the output size, which looks the same.
    const AVFrame* source = frame;
    const auto format = static_cast<AVPixelFormat>(frame->format);
    if (size != QSize(frame->width, frame->height) && sws_isSupportedOutput(format)) {
        AVFrame* scaled = picture(_scaled, size, format);
        check(sws_scale(_scale.get(frame, size, format), frame->data, frame->linesize, 0, frame->height,
                        scaled->data, scaled->linesize));
        scaled->colorspace = space_of(frame->colorspace);
        scaled->color_range = range_of(frame->color_range);
        source = scaled;
    }

    // The converter writes whole blocks of pixels, so it gets a padded buffer; the image is a copy.
    AVFrame* rgb = picture(_rgb_picture, size, AV_PIX_FMT_RGB24);
    check(sws_scale(_rgb.get(source, size, AV_PIX_FMT_RGB24), source->data, source->linesize, 0, source->height,
                    rgb->data, rgb->linesize));
    QImage image = QImage(rgb->data[0], size.width(), size.height(), rgb->linesize[0], QImage::Format_RGB888).copy();
    if (image.isNull())
        throw vellumo::AvError(AVERROR(ENOMEM));
    return image;
}

void encode_and_write(AVCodecContext* encoder, const AVFrame* frame, AVFormatContext* output, const AVStream* stream,
                      AVPacket* packet, std::int64_t duration)
{
    check(avcodec_send_frame(encoder, frame));
    for (;;) {
        const int got = avcodec_receive_packet(encoder, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        check(got);
        if (duration > 0)
            packet->duration = duration;
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        check(av_interleaved_write_frame(output, packet));
    }
}

QImage to_rgb888(const AVFrame* frame, QSize size)
{
    return RgbConverter().convert(frame, size);
}

}  // namespace av
