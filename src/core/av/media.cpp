/*
 * Describes a video file and takes still pictures from it. probe fills a MediaInfo from the stream
 * headers, while probe_pts reads through the packets to build a sorted table of frame times.
 * frame_count, frame_time and frame_image take that table and fall back on the frame rate, or on
 * the first picture decoded, when it is empty. FFmpeg failures leave probe as exceptions, but the
 * table and picture functions catch vellumo::Error and return an empty result.
 */
#include "core/av/media.h"

#include "core/av/av.h"
#include "core/base/numbers.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <algorithm>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {

namespace {

// Guards the conversions between ticks and seconds below, which multiply or divide by the time
// base.
bool has_time_base(const AVStream* stream)
{
    return stream->time_base.num > 0 && stream->time_base.den > 0;
}

QString prores_label(const QString& profile)
{
    // Keys are lower case because the lookup lowers the profile name first. A profile not listed
    // here is shown as given, after trimming.
    static const QHash<QString, QString> suffixes{
        {QStringLiteral("proxy"), QStringLiteral("422 Proxy")}, {QStringLiteral("lt"), QStringLiteral("422 LT")},
        {QStringLiteral("standard"), QStringLiteral("422")},    {QStringLiteral("sd"), QStringLiteral("422")},
        {QStringLiteral("hq"), QStringLiteral("422 HQ")},       {QStringLiteral("4444"), QStringLiteral("4444")},
        {QStringLiteral("4444 xq"), QStringLiteral("4444 XQ")}, {QStringLiteral("xq"), QStringLiteral("4444 XQ")},
    };
    const QString trimmed = profile.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("ProRes 422");
    return QStringLiteral("ProRes ") + suffixes.value(trimmed.toLower(), trimmed);
}

}  // namespace

const QStringList& VIDEO_EXTS()
{
    static const QStringList exts{".ts",  ".avi", ".dpx",  ".flv",  ".m2v",  ".m4v",  ".mkv",
                                  ".mov", ".mp4", ".mpg",  ".mts",  ".mxf",  ".r3d",  ".wmv",
                                  ".braw", ".m2ts", ".mpeg", ".webm", ".prores"};
    return exts;
}

QString MediaInfo::codec_label() const
{
    // ProRes needs the profile as well, since one codec name covers its whole family.
    if (codec == QLatin1String("prores"))
        return prores_label(profile);
    static const QHash<QString, QString> labels{
        {QStringLiteral("h264"), QStringLiteral("H.264")},  {QStringLiteral("hevc"), QStringLiteral("H.265")},
        {QStringLiteral("mpeg4"), QStringLiteral("MPEG-4")}, {QStringLiteral("vp9"), QStringLiteral("VP9")},
        {QStringLiteral("av1"), QStringLiteral("AV1")},      {QStringLiteral("dnxhd"), QStringLiteral("DNxHD")},
        {QStringLiteral("mjpeg"), QStringLiteral("MJPEG")},
    };
    if (codec.isEmpty())
        return QStringLiteral("?");
    // Codecs without an entry show their name in capitals, so "vc1" becomes "VC1".
    return labels.value(codec, codec.toUpper());
}

double MediaInfo::aspect() const
{
    // A height of 0 gives 16:9, which avoids a division by zero.
    return height == 0 ? 16.0 / 9.0 : static_cast<double>(width) / height;
}

QString MediaInfo::spec_line() const
{
    // Units are binary: 1610612736 bytes are 1536 MB, which is at least 1024 and so reads "1.50
    // GB".
    const double mb = static_cast<double>(size_bytes) / 1048576.0;
    const QString size = mb >= 1024 ? numbers::fixed(mb / 1024, 2) + QStringLiteral(" GB")
                                    : numbers::fixed(mb, 0) + QStringLiteral(" MB");
    const QString dot = QStringLiteral("  ·  ");
    return QStringLiteral("%1×%2").arg(width).arg(height) + dot + numbers::general(fps, 4) + QStringLiteral(" fps")
           + dot + codec_label() + dot + size;
}

MediaInfo probe(const QString& path)
{
    const av::FormatContext format = av::open_input(path);
    const AVStream* stream = av::video_stream(format);
    const AVCodecParameters* par = stream->codecpar;

    MediaInfo info;
    info.path = path;
    // A file held open for its exact name (/proc/self/fd/N) is named by what it is.
    const QFileInfo file(path);
    info.name = file.isSymLink() && path.startsWith(QLatin1String("/proc/self/fd/")) ? QFileInfo(file.symLinkTarget()).fileName()
                                                                                     : file.fileName();

    // An unknown average rate, with a zero on either side, leaves fps at the default of MediaInfo.
    const AVRational rate = stream->avg_frame_rate;
    if (rate.num != 0 && rate.den != 0 && av_q2d(rate) != 0.0)
        info.fps = av_q2d(rate);
    if (has_time_base(stream))
        info.time_base = av_q2d(stream->time_base);

    // The video stream's own length is preferred, since the container's may cover a longer audio
    // track. The container counts in AV_TIME_BASE units, not in the stream's time base.
    if (stream->duration != AV_NOPTS_VALUE && has_time_base(stream))
        info.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (format->duration != AV_NOPTS_VALUE)
        info.duration = static_cast<double>(format->duration) / AV_TIME_BASE;

    // The decoder's view of the stream: its name, profile name and pixel format.
    const AVCodec* decoder = av::find_decoder(par);
    // The context is not opened, as no picture is decoded; it only receives the stream's
    // parameters, from which size, profile and pixel format are read.
    av::CodecContext context(avcodec_alloc_context3(decoder));
    if (!context)
        throw vellumo::AvError(AVERROR(ENOMEM));
    av::check(avcodec_parameters_to_context(context.get(), par));
    // Size as displayed, after turning and squaring the pixels: 1440×1080 stored with 4:3 pixels
    // is reported as 1920×1080.
    const QSize shown = av::presentation(format.get(), stream).shown(QSize(context->width, context->height));
    info.width = shown.width();
    info.height = shown.height();
    info.codec = QString::fromUtf8(decoder->name);
    if (const char* profile = avcodec_profile_name(par->codec_id, context->profile))
        info.profile = QString::fromUtf8(profile);
    if (const char* pix_fmt = av_get_pix_fmt_name(context->pix_fmt))
        info.pix_fmt = QString::fromUtf8(pix_fmt);

    info.size_bytes = file.exists() ? file.size() : 0;
    return info;
}

// Gives one time per shown frame, in ticks of the stream's time base and in display order. An
// empty table means the times could not be established, and callers then count by rate.
PtsTable probe_pts(const QString& path)
{
    try {
        const av::FormatContext format = av::open_input(path);
        const int index = av::video_stream(format)->index;
        // Lets the demuxer drop packets of other streams, which saves work on a pass over the
        // whole file. The stream index is still tested below.
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

        PtsTable pts;
        PtsTable dts;  // for the packets that carry no pts
        std::size_t frames = 0;
        av::Packet packet = av::make_packet();
        bool cut_short = false;
        for (;;) {
            const int read = av_read_frame(format.get(), packet.get());
            if (read == AVERROR_EOF)
                break;
            av::check(read);
            // FFmpeg ends a truncated file with a clean EOF after a packet it could only read in part.
            cut_short = (packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
            // An edit list that skips a track's first frames leaves their packets in, marked to be thrown
            // away after decoding: they are never shown, so they are no frames of the clip.
            if (packet->stream_index == index && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
                // Counted apart from both tables, so that packets lacking a pts or dts show up as
                // a difference in size.
                ++frames;
                if (packet->pts != AV_NOPTS_VALUE)
                    pts.push_back(packet->pts);
                if (packet->dts != AV_NOPTS_VALUE)
                    dts.push_back(packet->dts);
            }
            av_packet_unref(packet.get());
        }
        // A read error in the I/O layer can also surface as an end of file, so it is checked here.
        // cut_short holds the flag of the last packet read, so a damaged packet in mid-file does
        // not empty the table.
        if (cut_short || (format->pb && format->pb->error < 0))
            return {};
        // Where some packets carry no pts (MPEG-4 ASP in AVI with B-frames, raw H.264), every packet still
        // carries its decoding time: one slot a frame, the same slots the frames are shown in, reordered.
        if (pts.size() < frames && dts.size() == frames)
            pts = std::move(dts);
        // A raw stream (H.264 elementary stream) times at most its first packet: its frames follow one
        // another at the stream's rate, as its decoder numbers them.
        const AVStream* stream = format->streams[index];
        // Both tables must hold at most one time; a stream with real times does not get invented
        // ones.
        if (frames > 1 && pts.size() <= 1 && dts.size() <= 1 && stream->avg_frame_rate.num > 0 && has_time_base(stream)) {
            // Length of one frame in ticks: at 25 fps and a time base of 1/90000 it is 3600, so
            // frames fall at first, first + 3600, first + 7200.
            const std::int64_t slot = av_rescale_q(1, av_inv_q(stream->avg_frame_rate), stream->time_base);
            const std::int64_t first = pts.empty() ? 0 : pts.front();
            pts.resize(frames);
            for (std::size_t i = 0; i < frames; ++i)
                pts[i] = first + static_cast<std::int64_t>(i) * slot;
        }
        // Packets arrive in decoding order, so B-frames give times such as 0, 3, 1, 2. Sorting
        // makes the position in the table the frame's number, which frame_time and frame_image
        // rely on.
        std::sort(pts.begin(), pts.end());
        return pts;
    } catch (const vellumo::Error&) {
        return {};
    }
}

// Without a table, 10.01 s at 29.97 fps is 299.9997 and rounds to 300. The result is at least 1 on
// every path.
std::int64_t frame_count(const MediaInfo& info, const PtsTable& pts)
{
    if (!pts.empty())
        return static_cast<std::int64_t>(pts.size());
    if (info.duration != 0.0 && info.fps != 0.0)
        return std::max<std::int64_t>(1, numbers::round_half_even(info.duration * info.fps));
    return 1;
}

// Seconds from the first frame, whose own pts need not be 0. Outside the table the time runs on
// from the nearest end at the frame rate. With times 0, 3600, 7200 in 1/90000 s and 25 fps, index
// 4 gives 0.08 + 2/25 = 0.16.
double frame_time(const MediaInfo& info, const PtsTable& pts, std::int64_t index)
{
    const double fps = info.rate();
    // Without usable ticks, frames are taken as evenly spaced.
    if (pts.empty() || info.time_base <= 0)
        return static_cast<double>(index) / fps;
    const auto last = static_cast<std::int64_t>(pts.size()) - 1;
    const std::int64_t in_table = std::clamp<std::int64_t>(index, 0, last);
    return static_cast<double>(pts[in_table] - pts.front()) * info.time_base
           + static_cast<double>(index - in_table) / fps;
}

QImage thumbnail(const QString& path, QSize size, double seconds)
{
    QImage picture;
    try {
        av::Source source = av::open_source(path);
        source.fit = size;
        const AVStream* stream = source.stream;
        // Keeps the moment within the first third of the clip: asking for 5 s of a 6 s clip gives
        // 2 s. An unknown length leaves the request as it is.
        if (stream->duration != AV_NOPTS_VALUE && has_time_base(stream)) {
            const double length = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
            seconds = std::min(seconds, std::max(0.0, length / 3));
        }
        if (seconds > 0 && has_time_base(stream)) {
            // Stream times may start above zero, so the start is added before converting seconds
            // to ticks.
            const auto target = static_cast<std::int64_t>((av::start_seconds(stream) + seconds) / av_q2d(stream->time_base));
            // Seeking backward lands on a keyframe at or before the target. The next picture is
            // taken without decoding on to the exact moment, so it may be earlier than asked.
            av::check(av_seek_frame(source.format.get(), stream->index, target, AVSEEK_FLAG_BACKWARD));
        }
        const av::Frame frame = av::make_frame();
        if (!av::next_frame(source, frame.get()))
            return {};
        picture = av::to_rgb888(frame.get());
    } catch (const vellumo::Error&) {
        return {};
    }

    // A successful result has exactly the requested size, with black bars where the shape differs.
    // A 16:9 picture in 160×120 scales to 160×90 and is drawn 15 rows down.
    QImage canvas(size, QImage::Format_RGB888);
    canvas.fill(Qt::black);
    const QImage scaled = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.drawImage((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
    return canvas;
}

QImage frame_image(const QString& path, const PtsTable& pts, std::int64_t index, double fps)
{
    try {
        av::Source source = av::open_source(path);
        // An index outside the table has no time to wait for, so the first picture after the seek
        // is returned.
        const bool in_table = index >= 0 && index < static_cast<std::int64_t>(pts.size());
        av::check(av::seek_frame(source, pts, index, fps == 0.0 ? 25.0 : fps));
        const av::Frame frame = av::make_frame();
        // A seek may land before the wanted frame, so pictures are decoded and dropped until one
        // reaches its time. A picture without a timestamp cannot be compared and is accepted.
        while (av::next_frame(source, frame.get(), in_table ? pts[index] : AV_NOPTS_VALUE)) {
            // The best-effort time, as the view places pictures: the deinterlacer counts pts in fields.
            const std::int64_t at = frame->best_effort_timestamp;
            const bool early = in_table && at != AV_NOPTS_VALUE && at < pts[index];
            if (!early)
                return av::to_rgb888(frame.get());
            // Releases the early picture's buffers before the frame is filled again.
            av_frame_unref(frame.get());
        }
    } catch (const vellumo::Error&) {
    }
    // Reached after an error, or when the stream ends before the wanted time; the caller gets a
    // null image.
    return {};
}

}  // namespace media
