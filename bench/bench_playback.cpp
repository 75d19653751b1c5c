// How fast the playback engine answers: exact seeks, one-frame steps and sustained playback, beside
// the ffmpeg tool and a plain decoding loop on the same clips. Prints a Markdown table.
//
//   bench_playback [folder]   the clips are made in `folder` (kept for the next run) or a temporary one
#include "core/av/av.h"
#include "core/av/media.h"
#include "engine_measure.h"

#include <QTemporaryDir>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr double RATE = 25.0;
constexpr int REPEATS = 5;
constexpr int PLAY_FRAMES = 250;
const QSize OUT{960, 540};

using namespace measure;

struct Plain {
    double decode_ms;   // per frame, decoding only
    double convert_ms;  // per frame, the RGB conversion to OUT
};

// Decodes PLAY_FRAMES frames from the start with the engine's own decoder set-up, converting each.
Plain plain_decoding(const QString& clip)
{
    av::Source source = av::open_source(clip, {0, FF_THREAD_SLICE});
    const av::Frame frame = av::make_frame();
    av::RgbConverter rgb;
    double decode = 0;
    double convert = 0;
    for (int i = 0; i < PLAY_FRAMES; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!av::next_frame(source, frame.get()))
            fail(QStringLiteral("the clip is shorter than %1 frames").arg(PLAY_FRAMES));
        decode += ms(timer);
        timer.restart();
        const QImage image = rgb.convert(frame.get(), OUT);
        convert += ms(timer);
    }
    return {decode / PLAY_FRAMES, convert / PLAY_FRAMES};
}

// Frames per second of the engine playing from frame 0 to a consumer that takes every frame at once.
double engine_fps(PlaybackEngine& engine)
{
    QElapsedTimer timer;
    timer.start();
    const int generation = engine.seek(0, true);
    for (int taken = 0; taken < PLAY_FRAMES; ++taken) {
        const PlaybackFrame frame = wait_for(engine, generation);
        if (frame.index != taken)
            fail(QStringLiteral("playback gave frame %1 for %2").arg(frame.index).arg(taken));
    }
    const double fps = PLAY_FRAMES / (ms(timer) / 1000);
    engine.pause();
    return fps;
}

void row(const QString& what, const QString& engine, const QString& other, const QString& ratio, const QString& target)
{
    measure::row({what, engine, other, ratio, target});
}

void header()
{
    row(QStringLiteral("measure"), QStringLiteral("engine"), QStringLiteral("ffmpeg"), QStringLiteral("ratio"),
        QStringLiteral("target"));
    row(QStringLiteral("---"), QStringLiteral("---:"), QStringLiteral("---:"), QStringLiteral("---:"),
        QStringLiteral("---"));
}

QString ratio_text(double ours, double theirs)
{
    return fixed(ours / theirs, 2);
}

// The accurate seek of the ffmpeg tool, as a user would run it.
QStringList tool_seek(const QString& clip, double seconds, bool decode = true)
{
    QStringList args{QStringLiteral("-ss"), QString::number(seconds), QStringLiteral("-i"), clip,
                     QStringLiteral("-frames:v"), QStringLiteral("1")};
    if (!decode)
        args << QStringLiteral("-c:v") << QStringLiteral("copy");
    return args << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
}

void long_gop(const QString& folder)
{
    const QString clip = long_gop_1080p(folder);
    const media::PtsTable pts = media::probe_pts(clip);
    if (pts.size() != LONG_GOP_FRAMES)
        fail(QStringLiteral("the 1080p clip has %1 frames").arg(pts.size()));
    const auto engine = started_engine(clip, pts, RATE, OUT);

    out() << "\n### 1920×1080 H.264, key frames 10 s apart, B-frames; output 960×540; medians of " << REPEATS
        << "\n\n";
    header();

    // What the tool spends on starting, opening the file and seeking the demuxer, decoding nothing.
    std::vector<double> overheads;
    for (int i = 0; i < REPEATS; ++i)
        overheads.push_back(tool_ms(tool_seek(clip, 15, false)));
    const double overhead = median(overheads);

    for (const double after : {0.5, 5.0, 9.9}) {
        const double seconds = 10.0 + after;  // after the key frame at 10 s
        const auto index = static_cast<std::int64_t>(std::ceil(seconds * RATE - 1e-6));  // as ffmpeg's -ss picks it
        std::vector<double> ours;
        std::vector<double> theirs;
        for (int i = 0; i < REPEATS; ++i) {
            ours.push_back(engine_seek_ms(*engine, index));
            theirs.push_back(tool_ms(tool_seek(clip, seconds)));
        }
        const double a = median(ours);
        const double b = median(theirs);
        row(QStringLiteral("exact seek, key frame + %1 s (frame %2), ms").arg(after).arg(index), fixed(a),
            QStringLiteral("%1 (%2 without start-up)").arg(fixed(b), fixed(b - overhead)), ratio_text(a, b),
            QStringLiteral("≤ 1.0"));
    }

    // Playback, the engine's own decoding without the engine around it, and the tool, in turns.
    const QStringList scale{QStringLiteral("-frames:v"), QString::number(PLAY_FRAMES), QStringLiteral("-vf"),
                            QStringLiteral("scale=960:540:flags=bicubic,format=rgb24"), QStringLiteral("-f"),
                            QStringLiteral("null"), QStringLiteral("-")};
    std::vector<double> played, loop, sliced, threaded, decode, convert;
    for (int i = 0; i < REPEATS; ++i) {
        played.push_back(engine_fps(*engine));
        const Plain plain = plain_decoding(clip);
        decode.push_back(plain.decode_ms);
        convert.push_back(plain.convert_ms);
        loop.push_back(1000 / (plain.decode_ms + plain.convert_ms));
        sliced.push_back(PLAY_FRAMES * 1000 / (tool_ms(QStringList{QStringLiteral("-thread_type"), QStringLiteral("slice"),
                                                                   QStringLiteral("-i"), clip} + scale) - overhead));
        threaded.push_back(PLAY_FRAMES * 1000 / (tool_ms(QStringList{QStringLiteral("-i"), clip} + scale) - overhead));
    }

    // One-frame steps forward from a delivered frame.
    std::vector<double> steps;
    engine_seek_ms(*engine, 300);
    for (std::int64_t index = 301; index <= 325; ++index)
        steps.push_back(engine_seek_ms(*engine, index));
    const double step = median(steps);
    const double one = median(decode);
    row(QStringLiteral("one-frame step forward (median of 25), ms"), fixed(step),
        QStringLiteral("decode %1, decode + conversion %2").arg(fixed(one), fixed(one + median(convert))),
        ratio_text(step, one), QStringLiteral("≤ 1 decode"));

    const double fps = median(played);
    row(QStringLiteral("playback frames/s; ffmpeg slice threads like the engine, without start-up"), fixed(fps),
        fixed(median(sliced)), ratio_text(fps, median(sliced)), QStringLiteral("≥ 0.9"));
    row(QStringLiteral("playback frames/s; ffmpeg default frame threads, without start-up"), fixed(fps),
        fixed(median(threaded)), ratio_text(fps, median(threaded)), QStringLiteral("—"));
    row(QStringLiteral("playback frames/s; the same decode + conversion loop without the engine"), fixed(fps),
        fixed(median(loop)), ratio_text(fps, median(loop)), QStringLiteral("≥ 0.9"));
    out() << "\nffmpeg's start-up, open and demuxer seek without decoding: " << fixed(overhead) << " ms.\n";
}

// Milliseconds from a demuxer seek to the exact frame `index`, decoding the way the engine does (skipping what
// nothing refers to on the way). The decoder stays open between seeks, as the engine's does.
double reach_ms(av::Source& source, const media::PtsTable& pts, std::int64_t index, AVFrame* frame)
{
    QElapsedTimer timer;
    timer.start();
    av::check(av::seek_frame(source, pts, index, RATE));
    avcodec_flush_buffers(source.decoder.get());
    do {
        if (!av::next_frame(source, frame, pts[index]))
            fail(QStringLiteral("frame %1 never came").arg(index));
    } while (frame->pts < pts[index]);
    const double elapsed = ms(timer);
    av_frame_unref(frame);
    return elapsed;
}

// Where frame threads start to beat slice threads: the time to frames ever further past the key frame at 10 s.
void crossover(const QString& folder)
{
    const QString clip = long_gop_1080p(folder);
    const media::PtsTable pts = media::probe_pts(clip);
    av::Source sliced = av::open_source(clip, {0, FF_THREAD_SLICE});
    av::Source threaded = av::open_source(clip, {0, FF_THREAD_FRAME});
    const av::Frame frame = av::make_frame();

    out() << "\n### Crossover: decoding to a frame past the key frame at 10 s (1080p, as above), medians of " << REPEATS
        << "\n\n";
    measure::row({QStringLiteral("frames past the key frame"), QStringLiteral("slice threads, ms"),
                  QStringLiteral("frame threads, ms"), QStringLiteral("frame ÷ slice")});
    measure::row({QStringLiteral("---:"), QStringLiteral("---:"), QStringLiteral("---:"), QStringLiteral("---:")});
    for (const std::int64_t distance : {1, 2, 3, 4, 6, 8, 10, 12, 16, 24, 36, 48, 72, 125, 247}) {
        const std::int64_t index = 250 + distance;
        std::vector<double> slice_ms;
        std::vector<double> frame_ms;
        for (int i = 0; i < REPEATS; ++i) {
            slice_ms.push_back(reach_ms(sliced, pts, index, frame.get()));
            frame_ms.push_back(reach_ms(threaded, pts, index, frame.get()));
        }
        const double a = median(slice_ms);
        const double b = median(frame_ms);
        measure::row({QString::number(distance), fixed(a), fixed(b), ratio_text(b, a)});
    }
}

void intra(const QString& folder)
{
    const QString clip =
        make_clip(folder, QStringLiteral("960 all-intra.mp4"), QStringLiteral("testsrc2=s=960x540:r=25,noise=alls=4:allf=t"),
                  {"-frames:v", "250", "-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p",
                   "-g", "1"});
    const media::PtsTable pts = media::probe_pts(clip);
    const auto engine = started_engine(clip, pts, RATE, OUT);

    out() << "\n### 960×540 all-intra H.264 (what the preview proxy is); output 960×540\n\n";
    header();
    std::vector<double> ours;
    std::vector<double> theirs;
    for (const std::int64_t index : {13, 71, 128, 177, 240, 5, 199, 90, 33, 150}) {
        ours.push_back(engine_seek_ms(*engine, index));
        theirs.push_back(tool_ms(tool_seek(clip, static_cast<double>(index) / RATE)));
    }
    row(QStringLiteral("exact seek, any frame, ms (median of %1 targets)").arg(ours.size()), fixed(median(ours), 2),
        fixed(median(theirs)), ratio_text(median(ours), median(theirs)), QStringLiteral("report"));
}

}  // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(folder);
    out() << "## Playback engine (" << std::thread::hardware_concurrency() << " hardware threads, load average "
        << load_average() << ")\n";
    long_gop(folder);
    crossover(folder);
    intra(folder);
    out() << "\nLoad average at the end: " << load_average() << Qt::endl;
    return 0;
}
