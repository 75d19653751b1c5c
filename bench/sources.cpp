// Sources whose pictures go through filters before they are shown (1080i, HLG) beside a progressive SDR one:
// decoding as displayed, the view's playback, the proxy build and a GIF export, each beside the ffmpeg tool
// running the same filters on the same clip, in one run.
#include "core/av/av.h"
#include "core/export/encoder.h"
#include "core/export/export_thread.h"
#include "core/preview/playback.h"
#include "core/base/processor_budget.h"
#include "core/preview/proxy.h"
#include "export_measure.h"

#include <QTemporaryDir>
#include <chrono>
#include <thread>

namespace {

constexpr int RUNS = 3;
// Must stay below the frame count of the shortest clip: 5 s at 25 fps gives 125 frames, so 100 are
// reached before the clip ends.
constexpr int VIEW_FRAMES = 100;
// Start plus length is 4 s, which has to fit inside the 5 s clips.
constexpr double GIF_START = 1.0;
constexpr double GIF_SECONDS = 3.0;

struct Clip {
    QString name;
    QString path;
    // Empty when the picture needs no filter; with_filters and the GIF chain both test for that.
    QString filters;  // what the ffmpeg tool is told to show it as the program does
};

// Light is made linear first, in float RGB, so that highlights above 1.0 survive until the hable
// curve compresses them; only then is the BT.709 transfer applied. No input transfer or primaries
// are named, so the chain depends on the colour tags carried by the clip.
const QString TONE_MAP = QStringLiteral(
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv,format=yuv444p");
// The generated picture is declared as full-range BT.709 RGB, taken to linear light, and from
// there to BT.2020 primaries and the HLG curve in 10 bits.
const QString HLG_MASTER = QStringLiteral(
    "format=gbrp,zscale=tin=bt709:pin=bt709:min=gbr:rin=full:p=bt709:t=linear:npl=1000,format=gbrpf32le,"
    "zscale=p=bt2020:t=arib-std-b67:m=bt2020nc:r=limited:npl=1000,format=yuv420p10le");
// The colour options write the tags that TONE_MAP relies on to recognise its input as HLG.
const QStringList HLG_CODEC{"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error",
                            "-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc"};

// All clips last 5 s, and main multiplies the frame rate by that length to get its frame count;
// change the two together.
std::vector<Clip> clips(const QString& folder)
{
    using measure::make_clip;
    // The interlaced clip starts as 50 pictures a second and tinterlace weaves each pair into one
    // frame, so 250 pictures become 125 frames whose two fields show different moments. Its bwdif
    // filter gives one frame per input frame and touches only those flagged as interlaced.
    return {
        {QStringLiteral("1080p25 SDR H.264"),
         make_clip(folder, QStringLiteral("sources 1080p25.mp4"), QStringLiteral("testsrc2=s=1920x1080:r=25:d=5"),
                   {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "50"}),
         {}},
        {QStringLiteral("1080i25 H.264"),
         make_clip(folder, QStringLiteral("sources 1080i25.mp4"),
                   QStringLiteral("testsrc2=s=1920x1080:r=50:d=5,tinterlace=mode=interleave_top,setfield=tff"),
                   {"-c:v", "libx264", "-flags", "+ildct+ilme", "-top", "1", "-pix_fmt", "yuv420p", "-g", "25"}),
         QStringLiteral("bwdif=mode=send_frame:parity=auto:deint=interlaced")},
        {QStringLiteral("1080p25 HLG HEVC 10-bit"),
         make_clip(folder, QStringLiteral("sources 1080p25 hlg.mp4"),
                   QStringLiteral("testsrc2=s=1920x1080:r=25:d=5,") + HLG_MASTER, HLG_CODEC),
         TONE_MAP},
        {QStringLiteral("2160p30 HLG HEVC 10-bit"),
         make_clip(folder, QStringLiteral("sources 2160p30 hlg.mp4"),
                   QStringLiteral("testsrc2=s=3840x2160:r=30:d=5,") + HLG_MASTER, HLG_CODEC),
         TONE_MAP},
    };
}

QStringList with_filters(const QString& filters, const QString& more)
{
    // A comma goes in only between two non-empty parts: an empty filter with "scale=960:540" stays
    // "scale=960:540". With both empty, no -vf is passed at all.
    const QString chain = filters.isEmpty() || more.isEmpty() ? filters + more : filters + QLatin1Char(',') + more;
    return chain.isEmpty() ? QStringList{} : QStringList{"-vf", chain};
}

// Every picture of the clip as next_frame hands it out.
void decode_all(const QString& path)
{
    av::Source source = av::open_source(path);
    const av::Frame frame = av::make_frame();
    // One frame is reused for the whole clip, so its references are dropped after each picture
    // before the next is read into it.
    while (av::next_frame(source, frame.get()))
        av_frame_unref(frame.get());
}

// Frames a second the view's engine delivers at 960×540 to a consumer taking every one.
double view_rate(const QString& path)
{
    PlaybackEngine engine(path, {}, 25.0, 960, 540);
    engine.start();
    engine.seek(0, true);
    QElapsedTimer timer;
    int taken = 0;
    while (taken < VIEW_FRAMES) {
        if (engine.take_frame()) {
            // The clock starts when the first frame is taken, leaving opening and the first decode
            // out; 100 frames therefore count as 99 intervals in the result.
            if (taken++ == 0)
                timer.start();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    engine.shutdown();
    return (VIEW_FRAMES - 1) / (measure::ms(timer) / 1000.0);
}

void build_proxy(const QString& path, const QString& destination)
{
    ProxyBuilder builder(path, destination, 125);
    bool ready = false;
    QObject::connect(builder.sig(), &ProxySignals::ready, [&ready] { ready = true; });
    QObject::connect(builder.sig(), &ProxySignals::failed, [](const QString& text) { measure::fail(text); });
    builder.start();
    // The build reports through signals, so the wait ends on ready; a build that signals nothing
    // before the timeout also counts as a failure.
    if (!measure::spin_until([&ready] { return ready; }, 600000))
        measure::fail(QStringLiteral("no proxy of %1").arg(path));
}

void export_gif(const QString& path, const QString& gif, const encoder::Settings& settings)
{
    measure::export_gif(path, gif, GIF_START, GIF_SECONDS, settings);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : measure::clip_folder();
    QTemporaryDir scratch;
    const QString threads = QString::number(budget::worker_threads());
    measure::out() << "load average at the start: " << measure::load_average() << Qt::endl;
    measure::row({"source", "decode as shown, ms/frame (ffmpeg)", "view at 960×540, fps", "proxy build, s (ffmpeg)",
                  "GIF 3 s at hd, s (ffmpeg)"});
    measure::row({"---", "---", "---", "---", "---"});
    for (const Clip& clip : clips(folder)) {
        const av::Source probe = av::open_source(clip.path);
        const QSize shown = av::shown_size(probe);
        // Average rate times 5 s: 125 frames at 25 fps, 150 at 30. Both decode times are divided
        // by it.
        const double frames = av_q2d(probe.stream->avg_frame_rate) * 5.0;
        // Results come back in the order of the list, the program at [0] and the ffmpeg tool at
        // [1]; the table row depends on this. The null output leaves the tool with decoding and
        // filtering only.
        const std::vector<double> decode = measure::medians_ms(
            RUNS, {[&] { decode_all(clip.path); },
                   [&] { measure::tool_ms(QStringList{"-i", clip.path} + with_filters(clip.filters, {}) +
                                          QStringList{"-f", "null", "-"}); }});

        const double view = view_rate(clip.path);

        const QString proxy = scratch.filePath(QStringLiteral("proxy.mov"));
        // Height follows the shown shape, 1080 * 960 / 1920 = 540, and is made even because
        // yuv420p halves the chroma in both directions.
        const QSize proxy_size(960, av::even_size(shown.height() * 960 / shown.width()));
        const std::vector<double> build = measure::medians_ms(
            RUNS, {[&] { build_proxy(clip.path, proxy); },
                   [&] {
                       // The thread count is given twice because the one before -i governs the
                       // decoder and the later one the encoder. The clip's filters run ahead of
                       // the scaling, since resizing woven fields first would blend their lines.
                       measure::tool_ms(QStringList{"-threads", threads, "-i", clip.path} +
                                        with_filters(clip.filters, QStringLiteral("scale=%1:%2").arg(proxy_size.width()).arg(proxy_size.height())) +
                                        QStringList{"-c:v", "libx264", "-g", "1", "-crf", "20", "-preset", "veryfast",
                                                    "-threads", threads, "-pix_fmt", "yuv420p", "-f", "mov", proxy});
                   }});

        encoder::Settings settings = encoder::preset_by_key(QStringLiteral("hd")).settings(shown.width(), shown.height());
        const QString gif = scratch.filePath(QStringLiteral("out.gif"));
        // The stream is split because palettegen must see every frame before it emits the palette
        // that paletteuse applies to the other copy. Rate, size, colours and dither come from the
        // same settings as the program's export.
        const QString chain = QStringLiteral("fps=%1,scale=%2:%3:flags=lanczos,split[a][b];[b]palettegen=stats_mode=diff:"
                                             "max_colors=%4[p];[a][p]paletteuse=dither=%5:diff_mode=rectangle")
                                  .arg(settings.fps)
                                  .arg(settings.width)
                                  .arg(settings.height)
                                  .arg(settings.colors())
                                  .arg(settings.dither());
        const std::vector<double> gifs = measure::medians_ms(
            RUNS, {[&] { export_gif(clip.path, gif, settings); },
                   [&] {
                       // Placed before -i, -ss and -t cut the input itself, so the tool filters
                       // just the 3 s that the program exports.
                       measure::tool_ms({"-ss", QString::number(GIF_START), "-t", QString::number(GIF_SECONDS), "-i",
                                         clip.path, "-filter_complex",
                                         clip.filters.isEmpty() ? chain : clip.filters + QLatin1Char(',') + chain,
                                         "-loop", "0", gif});
                   }});

        // Milliseconds become a per-frame figure for decoding, 625 ms over 125 frames being 5.00,
        // and seconds for the proxy and the GIF.
        measure::row({clip.name,
                      QStringLiteral("%1 (%2)").arg(measure::fixed(decode[0] / frames, 2), measure::fixed(decode[1] / frames, 2)),
                      measure::fixed(view),
                      QStringLiteral("%1 (%2)").arg(measure::fixed(build[0] / 1000, 2), measure::fixed(build[1] / 1000, 2)),
                      QStringLiteral("%1 (%2)").arg(measure::fixed(gifs[0] / 1000, 2), measure::fixed(gifs[1] / 1000, 2))});
    }
    measure::out() << "load average at the end: " << measure::load_average() << Qt::endl;
    return 0;
}
