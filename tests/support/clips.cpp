/*
 * Makes test media by giving the ffmpeg tool synthetic lavfi sources, by rewriting the bytes of
 * finished files, or by remuxing packets through libavformat. The tool's errors come back as text
 * from ffmpeg(), and require() turns a non-empty one into a failure of the running test. Functions
 * that write a clip return its path, so a call can be nested inside the next one, such as a
 * numbered clip inside a damaged copy. read_number() is the inverse of the picture formula in
 * numbered(), so the two have to change together.
 */
#include "clips.h"

#include "core/av/av.h"
#include "spawn.h"

#include <QFile>
#include <QTest>
#include <cstdlib>
#include <sys/stat.h>

extern "C" {
#include <libavutil/display.h>
}

namespace clips {

namespace {

// Cells per side of the numbered picture, shared by the writer and the reader. Four gives 16 bits,
// so frame numbers 0 to 65535 can be told apart.
constexpr int GRID = 4;

// Takes the text ffmpeg() or an error report gives; an empty one means success and does nothing.
void require(const QString& error)
{
    if (!error.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("ffmpeg failed: ") + error), __FILE__, __LINE__);
}

}  // namespace

// Adds to the default libx264 options instead of replacing them. A key frame interval one longer
// than the clip (51 for 50 frames) is never reached, and a scene-cut threshold of 0 stops x264
// from adding key frames where the picture changes, so only the first frame is one.
Spec Spec::long_gop(int frames)
{
    Spec spec;
    spec.frames = frames;
    spec.codec << QStringLiteral("-g") << QString::number(frames + 1) << QStringLiteral("-keyint_min")
               << QString::number(frames + 1) << QStringLiteral("-sc_threshold") << QStringLiteral("0")
               << QStringLiteral("-bf") << QStringLiteral("3") << QStringLiteral("-crf") << QStringLiteral("12");
    return spec;
}

// Assigns the whole option list, since the defaults name libx264 and a pixel format for it.
Spec Spec::intra(int frames)
{
    Spec spec;
    spec.frames = frames;
    spec.codec = {QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("2"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuvj420p")};
    return spec;
}

// setfield only marks the frames as top field first and leaves their pixels alone, so the numbers
// stay readable. The ildct and ilme flags make the encoder code them as interlaced. The time-stamp
// offset and the muxer are output options, which is why they go into `extra`.
Spec Spec::late_1080i(int frames)
{
    Spec spec;
    spec.frames = frames;
    spec.size = QSize(1920, 1080);
    spec.codec = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-flags"), QStringLiteral("+ildct+ilme"),
                  QStringLiteral("-g"), QStringLiteral("12")};
    spec.extra = {QStringLiteral("-vf"), QStringLiteral("setfield=tff"), QStringLiteral("-output_ts_offset"),
                  QStringLiteral("1.48"), QStringLiteral("-f"), QStringLiteral("mpegts")};
    return spec;
}

// The leading options keep the tool from reading the terminal, limit its output to errors and let
// it overwrite an existing file without asking. The fixed prefix keeps the result non-empty even
// when the tool fails without printing anything, so callers can test for emptiness alone.
QString ffmpeg(const QStringList& args)
{
    const spawn::Result run = spawn::run(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                                                                QStringLiteral("error"), QStringLiteral("-y")} + args);
    if (!run.finished || run.exit_code != 0)
        return QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(run.errors);
    return {};
}

// The formula runs per pixel, with N as the frame number. Frame 5 is binary 101, so cells 0 and 2
// of the top row are white and the rest black. Luma uses 235 and 16, the limited-range white and
// black, and the neutral chroma of 128 keeps the cells grey. The single quotes stop the filter
// parser from splitting the expression at its commas.
QString numbered(const QString& path, const Spec& spec)
{
    // Cell k (row-major over a 4×4 grid) is white when bit k of the frame number is set.
    const QString picture = QStringLiteral(
        "color=c=black:s=%1x%2:r=%3,format=yuv444p,"
        "geq=lum='if(bitand(N,pow(2,floor(X*%4/W)+%4*floor(Y*%4/H))),235,16)':cb=128:cr=128")
                                .arg(spec.size.width())
                                .arg(spec.size.height())
                                .arg(spec.rate)
                                .arg(GRID);
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), picture,
                     QStringLiteral("-frames:v"), QString::number(spec.frames)};
    // Order matters to ffmpeg: options after the input and before the path apply to the output,
    // and a later option overrides an earlier one of the same name.
    require(ffmpeg(args + spec.codec + spec.extra + QStringList{path}));
    return path;
}

// Samples one pixel at the centre of each cell, away from the edges that compression and scaling
// blur. An entirely black picture reads as 0, the same as frame 0.
int read_number(const QImage& image)
{
    if (image.isNull())
        return -1;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    int number = 0;
    for (int bit = 0; bit < GRID * GRID; ++bit) {
        // The centre of column c lies at (2c + 1) / 8 of the width. In a 256×144 picture bit 5 is
        // column 1, row 1, so it is read at x = 3 * 256 / 8 = 96 and y = 3 * 144 / 8 = 54.
        const int cx = (2 * (bit % GRID) + 1) * gray.width() / (2 * GRID);
        const int cy = (2 * (bit / GRID) + 1) * gray.height() / (2 * GRID);
        const int level = qGray(gray.pixel(cx, cy));
        if (level > 80 && level < 170)
            return -1;  // neither black nor white: not a clean numbered frame
        if (level >= 170)
            number |= 1 << bit;
    }
    return number;
}

// Both pictures must be non-empty and of the same size, because the loops take their bounds from
// `a` alone. Converting to RGB888 gives both three bytes per pixel, and going row by row skips the
// padding at the end of each scan line. If one channel is off by 30 everywhere and the others
// match, the result is 10.
double mean_difference(const QImage& a, const QImage& b)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB888);
    const QImage right = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0.0;
    for (int y = 0; y < left.height(); ++y) {
        const uchar* l = left.constScanLine(y);
        const uchar* r = right.constScanLine(y);
        for (int x = 0; x < left.width() * 3; ++x)
            sum += std::abs(int(l[x]) - int(r[x]));
    }
    return sum / (left.width() * left.height() * 3.0);
}

// Both ends are included: 3 and 5 give 3, 4, 5. A `last` below `first` gives an empty list.
QList<int> frame_numbers(int first, int last)
{
    QList<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers << n;
    return numbers;
}

QString truncated(const QString& source, const QString& path, double fraction)
{
    QFile in(source);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        QTest::qFail("cannot copy a clip to truncate it", __FILE__, __LINE__);
    // The byte count is rounded down: half of 1001 bytes is 500.
    out.write(in.read(static_cast<qint64>(static_cast<double>(in.size()) * fraction)));
    return path;
}

// The file keeps its length, so offsets stored in the container still point where they did. The
// range excludes its end, and `to` must not exceed 1. For 10000 bytes from 0.25 to 0.5, ZEROED
// clears bytes 2500 to 4999, while FLIPPED inverts only bytes 2500, 3497 and 4494.
QString damaged(const QString& source, const QString& path, double from, double to, Damage how)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        QTest::qFail("cannot read a clip to damage it", __FILE__, __LINE__);
    QByteArray bytes = in.readAll();
    const auto first = static_cast<qsizetype>(static_cast<double>(bytes.size()) * from);
    const auto last = static_cast<qsizetype>(static_cast<double>(bytes.size()) * to);
    const qsizetype step = how == Damage::ZEROED ? 1 : FLIP_STEP;
    for (qsizetype i = first; i < last; i += step)
        bytes[i] = how == Damage::ZEROED ? '\0' : static_cast<char>(~bytes[i]);
    return text_file(path, bytes);
}

QString audio_only(const QString& path)
{
    require(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=1"), path}));
    return path;
}

// `source` must be a lavfi source that accepts the `s` size option, as it is pasted in as the
// filter's name.
QImage picture(const QString& path, QSize size, const QString& source)
{
    require(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("%1=s=%2x%3").arg(source).arg(size.width()).arg(size.height()),
                    QStringLiteral("-frames:v"), QStringLiteral("1"), path}));
    return QImage(path).convertToFormat(QImage::Format_RGB888);
}

// Replaces what the file held. No text mode is set, so bytes are written unchanged, which the
// functions that pass binary clips through here depend on.
QString text_file(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        QTest::qFail("cannot write a text file", __FILE__, __LINE__);
    return path;
}

// Replaces matches anywhere in the file, including any inside packet data. `from` and `to` should
// have the same length, since otherwise everything after a match moves away from the offsets the
// container records.
QString relabelled(const QString& source, const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        QTest::qFail("cannot read the clip to relabel", __FILE__, __LINE__);
    return text_file(path, in.readAll().replace(from, to));
}

// The uncut clip is written next to `path` and stays there. Its name ends in .mp4 so that ffmpeg
// picks the MP4 muxer whatever `path` is called. `bytes` must not exceed the size of that file.
QString cut_near_the_end(const QString& path, int bytes)
{
    const QString whole = path + QStringLiteral(".whole.mp4");
    require(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=size=160x90:rate=25"), QStringLiteral("-t"), QStringLiteral("4"),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                    QStringLiteral("yuv420p"), whole}));
    QFile file(whole);
    if (!file.open(QIODevice::ReadOnly))
        QTest::qFail("cannot read the clip to cut", __FILE__, __LINE__);
    return text_file(path, file.readAll().chopped(bytes));
}

namespace {

// Remuxes the first video stream of `source` into `path` with a display matrix.
void remux_with_matrix(const QString& source, const QString& path, int degrees, bool mirror)
{
    const av::FormatContext input = av::open_input(source);
    const AVStream* from = av::video_stream(input);
    AVFormatContext* raw = nullptr;
    av::check(avformat_alloc_output_context2(&raw, nullptr, nullptr, QFile::encodeName(path).constData()));
    const av::OutputContext output(raw);
    AVStream* to = avformat_new_stream(output.get(), nullptr);
    if (!to)
        av::check(AVERROR(ENOMEM));
    av::check(avcodec_parameters_copy(to->codecpar, from->codecpar));
    // The tag belongs to the source's container and may be refused by another one; zero lets the
    // output muxer choose its own.
    to->codecpar->codec_tag = 0;
    to->time_base = from->time_base;
    // The matrix is 3×3, hence nine integers. The stream owns the memory, and it has to be filled
    // before the header is written, where the muxer stores it.
    auto* matrix = reinterpret_cast<int32_t*>(av_stream_new_side_data(to, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    if (!matrix)
        av::check(AVERROR(ENOMEM));
    // Setting the rotation overwrites the whole matrix, so the mirroring must be applied after it.
    av_display_rotation_set(matrix, degrees);
    av_display_matrix_flip(matrix, mirror ? 1 : 0, 0);

    av::check(avio_open(&output->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE));
    av::check(avformat_write_header(output.get(), nullptr));
    av::Packet packet = av::make_packet();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // The output has a single stream, so packets of other streams are dropped and the kept
        // ones are renumbered to 0.
        if (packet->stream_index == from->index) {
            packet->stream_index = 0;
            // Writing the header may change the output's time base, so time stamps are converted
            // even though the two were set equal. A stamp of 3600 in 1/90000 s becomes 512 in
            // 1/12800 s.
            av_packet_rescale_ts(packet.get(), from->time_base, to->time_base);
            av::check(av_interleaved_write_frame(output.get(), packet.get()));
        }
        // Writing already takes over the packet's data; this releases the packets that were
        // skipped.
        av_packet_unref(packet.get());
    }
    // The trailer may contain the file's index, so it has to be written while the output is still
    // open.
    av::check(av_write_trailer(output.get()));
    avio_closep(&output->pb);
}

}  // namespace

QString displayed(const QString& source, const QString& path, int degrees, bool mirror)
{
    try {
        remux_with_matrix(source, path, degrees, mirror);
    } catch (const vellumo::Error& error) {
        require(error.report());
    }
    return path;
}

// setsar changes only the recorded pixel shape, not the stored pixels: 720×576 with 16/15 is
// stored 720 wide and shown 768 wide.
QString anamorphic(const QString& path, QSize stored, const QString& sar)
{
    require(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=s=%1x%2:r=25:d=1,setsar=%3").arg(stored.width()).arg(stored.height()).arg(sar),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                    path}));
    return path;
}

// N counts the pictures before weaving, so 50 of them become 25 frames of unchanged height. At
// width 256 and step 4 the bar covers columns 16 to 48 in picture 0 and 20 to 52 in picture 1, and
// the first frame holds both on alternate lines.
QString interlaced(const QString& path, QSize size, int step)
{
    // Fifty progressive pictures a second, woven two by two: the top field of each frame is the earlier one.
    const QString fields = QStringLiteral("color=black:s=%1x%2:r=50:d=1,format=yuv420p,"
                                          "geq=lum='if(between(X,16+N*%3,16+N*%3+%4),235,16)':cb=128:cr=128,"
                                          "tinterlace=mode=interleave_top,setfield=tff")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(step)
                               .arg(size.width() / 8);
    require(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), fields, QStringLiteral("-c:v"),
                    QStringLiteral("libx264"), QStringLiteral("-flags"), QStringLiteral("+ildct+ilme"),
                    QStringLiteral("-top"), QStringLiteral("1"), QStringLiteral("-crf"), QStringLiteral("12"),
                    QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path}));
    return path;
}

// Any `transfer` other than "bt709" takes the BT.2020 path.
QString ten_bit(const QString& path, QSize size, const QString& transfer)
{
    const bool sdr = transfer == QLatin1String("bt709");
    const QString primaries = sdr ? QStringLiteral("bt709") : QStringLiteral("bt2020");
    const QString matrix = sdr ? QStringLiteral("bt709") : QStringLiteral("bt2020nc");
    // For HDR the picture is first made linear, in floating point so that little precision is
    // lost, and then converted to the target primaries, curve and matrix. Both steps name the same
    // peak of 1000 nits, which is what puts white there. SDR needs only the change to ten bits.
    const QString master =
        sdr ? QStringLiteral("format=yuv420p10le")
            : QStringLiteral("format=gbrp,zscale=tin=bt709:pin=bt709:min=gbr:rin=full:p=bt709:t=linear:npl=1000,"
                             "format=gbrpf32le,zscale=p=%1:t=%2:m=%3:r=limited:npl=1000,format=yuv420p10le")
                  .arg(primaries, transfer, matrix);
    // The colour options only label the stream, so they must name the same values the filters
    // converted to. x265 has its own log setting, passed separately from ffmpeg's.
    require(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=s=%1x%2:r=25:d=1").arg(size.width()).arg(size.height()),
                    QStringLiteral("-vf"), master, QStringLiteral("-c:v"), QStringLiteral("libx265"),
                    QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-x265-params"),
                    QStringLiteral("log-level=error"), QStringLiteral("-color_primaries"), primaries,
                    QStringLiteral("-color_trc"), transfer, QStringLiteral("-colorspace"), matrix, path}));
    return path;
}

// mkfifo fails when `path` already exists, so each pipe needs a fresh name.
QString fifo(const QString& path)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        QTest::qFail("cannot make a named pipe", __FILE__, __LINE__);
    return path;
}

}  // namespace clips
