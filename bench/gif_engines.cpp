// Vellumo's GIF engine beside FFmpeg's palette chain (the compatible encoder), the peer tool gifski and
// decoding plus scaling alone, on the same 3 s stretches of generated 1080p clips, in one run. Every run is a
// child process, so wall time and peak resident memory are measured alike; the pictures are scored with
// FFmpeg's ssim and psnr filters against the same frames scaled the same way.
#include "core/av/av.h"
#include "core/export/encoder.h"
#include "core/export/export_thread.h"
#include "core/base/numbers.h"
#include "measure.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Measures four ways of handling the same three seconds of video, plus the PNG extraction gifski
// depends on, and prints a Markdown row for each clip, preset and encoder. Clips are generated
// once and kept. Within a round each contender runs in its own forked process through in_child,
// either replaced by a tool through exec or running the export in place. The GIF encoders share
// one output path, so size and score are taken before the next one deletes it. Plain decoding and
// scaling is the base for the time ratios, and the ffmpeg chain the base for the size ratios.
constexpr double START = 2.0;
constexpr double DURATION = 3.0;

// Collects all rounds of one contender: each wall time is kept for the median, while memory keeps
// the largest peak and one failed round clears ok for good.
struct Run {
    std::vector<double> walls;
    long peak_kb = 0;
    bool ok = true;
    double wall() const { return walls.empty() ? 0 : measure::median(walls); }
};

// One child process running `work`: its wall time and peak resident memory.
void in_child(const std::function<int()>& work, Run& run)
{
    // Timing includes the fork itself, alike for all contenders. _exit ends the child without
    // running the parent's exit handlers or writing out buffered output it inherited.
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    int status = 0;
    rusage usage{};
    // The usage returned belongs to this child alone, so an earlier, larger process cannot raise
    // its peak.
    wait4(child, &status, 0, &usage);
    run.walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    run.peak_kb = std::max(run.peak_kb, usage.ru_maxrss);
    run.ok = run.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Replaces the child with `program`, its output silenced.
int exec(const QString& program, const QStringList& args)
{
    // The program name goes first because it doubles as argv[0]. execvp searches PATH for a bare
    // name such as ffmpeg and takes a name with a slash as a path, which is how the gifski
    // argument is usually given. The pointers in argv refer to these arrays, so they must outlive
    // the call.
    std::vector<QByteArray> bytes{program.toUtf8()};
    for (const QString& arg : args)
        bytes.push_back(arg.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& arg : bytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // This happens after the fork, so only the child loses its output and the parent goes on
    // printing the table.
    const int quiet = ::open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execvp(argv[0], argv.data());
    return 127;
}

// The settings come by value, so choosing the engine here does not reach the other contenders. The
// exit code depends on the done signal alone: a run that returns without it counts as failed.
int export_in_process(const QString& clip, const QString& gif, encoder::Settings settings, encoder::Engine engine)
{
    settings.engine = engine;
    ExportThread job(clip, gif, START, DURATION, settings);
    bool done = false;
    QObject::connect(job.sig(), &ExportSignals::done, [&done] { done = true; });
    job.run();
    return done ? 0 : 1;
}

// The stretch as the exports see it: the same seek, rate and lanczos scaling.
QStringList stretch_input(const QString& clip, const encoder::Settings& s)
{
    // The seek and the duration stand before -i, so they apply to reading the input. The caller
    // adds the output, which lets the timing run discard the frames and the extraction write the
    // same ones as PNG files.
    return {"-ss", numbers::general(START), "-t", numbers::general(DURATION), "-i", clip, "-vf",
            QStringLiteral("fps=%1,scale=%2:%3:flags=lanczos").arg(numbers::general(s.fps)).arg(s.width).arg(s.height)};
}

struct Score {
    double ssim = 0;
    double psnr = 0;
};

// Compares the GIF frame by frame with the clip scaled to the same size, and returns zeros if
// ffmpeg fails. Lanczos scaling on the reference side matches the exports, so the score reflects
// the loss from the GIF encoding.
Score score(const QString& gif, const QString& clip, const encoder::Settings& s)
{
    // setpts=N/TB gives frame N the time of N seconds on both sides, so frames pair up by their
    // order. GIF stores delays in hundredths of a second, and pairing by the original times could
    // match the wrong neighbours. Both streams are split because ssim and psnr each consume a
    // pair.
    const QString graph = QStringLiteral(
                              "[0:v]format=rgb24,setpts=N/TB[g];[1:v]fps=%1,scale=%2:%3:flags=lanczos,format=rgb24,setpts=N/TB[r];"
                              "[g]split[g1][g2];[r]split[r1][r2];[g1][r1]ssim;[g2][r2]psnr")
                              .arg(numbers::general(s.fps))
                              .arg(s.width)
                              .arg(s.height);
    // ffmpeg writes the summaries of both filters to its log on stderr. That is why this call,
    // unlike the others, does not lower the log level.
    QByteArray errors;
    if (!measure::run_tool(QStringLiteral("ffmpeg"),
                           {"-nostdin", "-i", gif, "-ss", numbers::general(START), "-t", numbers::general(DURATION), "-i",
                            clip, "-lavfi", graph, "-f", "null", "-"},
                           nullptr, &errors))
        return {};
    const QString text = QString::fromUtf8(errors);
    Score result;
    const auto ssim = QRegularExpression(QStringLiteral("SSIM .*All:([0-9.]+)")).match(text);
    // The pattern also admits the letters of inf, which psnr reports when the pictures are
    // identical.
    const auto psnr = QRegularExpression(QStringLiteral("PSNR .*average:([0-9.inf]+)")).match(text);
    result.ssim = ssim.hasMatch() ? ssim.captured(1).toDouble() : 0;
    result.psnr = psnr.hasMatch() ? psnr.captured(1).toDouble() : 0;
    return result;
}

// The name is also the file name in the clip folder, and its extension selects the container. The
// source and the codec options go into the ffmpeg command as they stand.
struct Clip {
    QString name;
    QString source;  // lavfi
    QStringList codec;
};

// Detail and grain over the whole picture: a test card blended with moving gradients, with noise in time.
QString scene(const QString& size, const QString& rate)
{
    // Both generators need the same size for the blend. The rate stays text so that 30000/1001
    // reaches ffmpeg as an exact fraction, and eight seconds leave room for the stretch from 2 s
    // to 5 s.
    return QStringLiteral("testsrc2=s=%1:r=%2:d=8[t];gradients=s=%1:r=%2:d=8:speed=0.03[g];[t][g]blend=all_mode=average,"
                          "noise=alls=6:allf=t+u,format=yuv420p")
        .arg(size, rate);
}

std::vector<Clip> clips()
{
    return {
        {"h264 1080p25 long GOP.mp4", scene("1920x1080", "25"),
         {"-c:v", "libx264", "-preset", "fast", "-crf", "20", "-g", "250", "-bf", "3"}},
        {"prores 1080p25.mov", scene("1920x1080", "25"), {"-c:v", "prores_ks", "-profile:v", "2"}},
        {"h264 1080p29.97.mp4", scene("1920x1080", "30000/1001"), {"-c:v", "libx264", "-preset", "fast", "-crf", "20"}},
        {"hevc 1080x1920 portrait.mp4", scene("1080x1920", "25"),
         {"-c:v", "libx265", "-preset", "ultrafast", "-crf", "24", "-x265-params", "log-level=error"}},
        {"vp9 720p25.webm", scene("1280x720", "25"),
         {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "3M"}},
    };
}

// A clip already on disk is reused without checking how it was made, so new codec options need a
// new name or a deleted file.
QString make_clip(const Clip& clip)
{
    const QString folder = measure::clip_folder();
    const QString path = QDir(folder).filePath(clip.name);
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(folder);
    measure::out() << "making " << clip.name << " (once)…" << Qt::endl;
    // The marker goes in front of the name to keep the extension last, where ffmpeg looks for the
    // container. Being in the same folder, the finished file takes its final name by a plain
    // rename, and an aborted encode is never mistaken for a clip.
    const QString partial = QDir(folder).filePath(QStringLiteral("part-") + clip.name);
    measure::tool_ms(QStringList{"-filter_complex", clip.source} + clip.codec + QStringList{partial});
    if (!QFile::rename(partial, path))
        measure::fail(QStringLiteral("cannot make %1").arg(clip.name));
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    // bench_gif_engines GIFSKI [runs] [clip]: gifski is the binary from `npm pack gifski@1.7.1`
    // (bin/debian/gifski); `clip` keeps only the clips whose name contains it.
    if (argc < 2)
        measure::fail(QStringLiteral("usage: bench_gif_engines PATH/TO/gifski [runs] [clip]"));
    const QString gifski = QString::fromLocal8Bit(argv[1]);
    // At least one round always runs: atoi gives 0 for text that is not a number, and that is
    // raised to 1.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Left out, it is a null string, which each clip name contains, so nothing is filtered.
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QTemporaryDir work;
    const QString gif = work.filePath(QStringLiteral("out.gif"));
    const QString frames = work.filePath(QStringLiteral("frames"));

    measure::out() << "3 s from 2 s, median of " << runs << " runs, " << sysconf(_SC_NPROCESSORS_ONLN)
                   << " cores" << Qt::endl;
    double load[3]{};
    getloadavg(load, 3);
    measure::out() << "load average at the start: " << measure::fixed(load[0], 1) << Qt::endl << Qt::endl;
    measure::out() << "| clip | preset | encoder | wall ms | × decode+scale | peak MB | bytes | × chain bytes | SSIM | PSNR dB |"
                   << Qt::endl
                   << "|---|---|---|---:|---:|---:|---:|---:|---:|---:|" << Qt::endl;

    for (const Clip& clip : clips()) {
        if (!clip.name.contains(only))
            continue;
        const QString path = make_clip(clip);
        // ffprobe answers with a line such as 1080x1920, which is trimmed and split at the x. The
        // presets are then worked out from the clip's own shape, so the portrait clip gets its own
        // sizes. A missing part turns into 0.
        QByteArray size;
        measure::run_tool(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                     "stream=width,height", "-of", "csv=p=0:s=x", path},
                          &size);
        const QStringList wh = QString::fromUtf8(size).trimmed().split(QLatin1Char('x'));
        for (const char* key : {"hd", "fhd"}) {
            const encoder::Settings s = encoder::preset_by_key(QString::fromLatin1(key)).settings(wh.value(0).toInt(), wh.value(1).toInt());
            Run decode, ours, chain, extract, peer;
            qint64 our_bytes = 0, chain_bytes = 0, peer_bytes = 0;
            Score our_score, chain_score, peer_score;
            for (int round = 0; round < runs; ++round) {
                // Taking turns within a round, so a change in the machine's load weighs on all alike.
                in_child([&] { return exec("ffmpeg", QStringList{"-nostdin", "-v", "error"} + stretch_input(path, s) +
                                                         QStringList{"-f", "null", "-"}); },
                         decode);
                // Without the delete, a failed export would report the size of whichever GIF was
                // written before it.
                QFile::remove(gif);
                in_child([&] { return export_in_process(path, gif, s, encoder::Engine::vellumo); }, ours);
                our_bytes = QFileInfo(gif).size();
                // Scoring happens once, outside in_child, so it adds nothing to the measured
                // times. It has to come before the next contender removes the file.
                if (round == 0)
                    our_score = score(gif, path, s);
                QFile::remove(gif);
                in_child([&] { return export_in_process(path, gif, s, encoder::Engine::ffmpeg); }, chain);
                chain_bytes = QFileInfo(gif).size();
                if (round == 0)
                    chain_score = score(gif, path, s);
                // Emptied each time, because a longer set left by an earlier clip or preset would
                // add its extra frames to gifski's input.
                QDir(frames).removeRecursively();
                QDir().mkpath(frames);
                in_child([&] { return exec("ffmpeg", QStringList{"-nostdin", "-v", "error"} + stretch_input(path, s) +
                                                         QStringList{QDir(frames).filePath("f%04d.png")}); },
                         extract);
                QStringList pngs;
                // Sorting by name gives the frame order thanks to the padded numbers: f0002 comes
                // before f0010, where f10 would come before f2.
                for (const QString& name : QDir(frames).entryList({"*.png"}, QDir::Files, QDir::Name))
                    pngs << QDir(frames).filePath(name);
                QFile::remove(gif);
                // gifski receives finished, scaled pictures, so its time holds no decoding. The
                // extraction is timed as a run of its own and printed below it, so that the two
                // can be added up.
                in_child([&] { return exec(gifski, QStringList{"--quiet", "--fps", numbers::general(s.fps), "--quality", "90",
                                                               "--width", QString::number(s.width), "--height",
                                                               QString::number(s.height), "-o", gif} + pngs); },
                         peer);
                peer_bytes = QFileInfo(gif).size();
                if (round == 0)
                    peer_score = score(gif, path, s);
            }
            const double base = decode.wall();
            // Zero bytes or a null score print as a dash, which suits the rows that make no GIF.
            // With a base of 300 ms, a run of 900 ms shows 3.00, and 1.5 MB beside a 2 MB chain
            // GIF shows 0.75.
            auto row = [&](const char* name, const Run& run, qint64 bytes, const Score* quality) {
                measure::out() << "| " << clip.name << " | " << key << " | " << name << (run.ok ? "" : " FAILED") << " | "
                               << measure::fixed(run.wall(), 0) << " | " << measure::fixed(run.wall() / base, 2) << " | "
                               << run.peak_kb / 1024 << " | " << (bytes ? QString::number(bytes) : QStringLiteral("–"))
                               << " | " << (bytes ? measure::fixed(double(bytes) / double(chain_bytes), 2) : QStringLiteral("–"))
                               << " | " << (quality ? measure::fixed(quality->ssim, 4) : QStringLiteral("–")) << " | "
                               << (quality ? measure::fixed(quality->psnr, 2) : QStringLiteral("–")) << " |" << Qt::endl;
            };
            row("decode+scale (ffmpeg tool)", decode, 0, nullptr);
            row("vellumo", ours, our_bytes, &our_score);
            row("ffmpeg chain", chain, chain_bytes, &chain_score);
            row("gifski 1.7.1 q90 (frames given)", peer, peer_bytes, &peer_score);
            row("gifski's frame extraction", extract, 0, nullptr);
        }
    }
    // The one-minute average is printed again so that a reader can tell whether the machine was
    // busy while the runs took place.
    getloadavg(load, 3);
    measure::out() << Qt::endl << "load average at the end: " << measure::fixed(load[0], 1) << Qt::endl;
    return 0;
}
