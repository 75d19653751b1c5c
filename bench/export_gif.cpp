// GIF export against the ffmpeg tool running the same filter chain on the same stretch, side by side.
// Every run is a child process, so wall time and peak resident memory are measured the same way for both.
#include "core/av/av.h"
#include "core/export/encoder.h"
#include "core/export/export_thread.h"
#include "core/base/numbers.h"
#include "looks.h"
#include "measure.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Compares the program's GIF export, switched to its ffmpeg engine, with the ffmpeg command line
// on the same three seconds. For each clip, main lists eight jobs as functions; in_children runs
// them in rounds, and run_child forks for each run and gathers time, memory and exit status. All
// jobs write the same output file, so it is deleted before each run and its size read right after.
// Results come back in the order of the jobs, and row prints them with a ratio to a chosen
// reference.
constexpr int RUNS = 5;
constexpr double START = 2.0;
constexpr double DURATION = 3.0;

struct Measure {
    double wall_ms = 0;   // median
    long peak_kb = 0;     // largest over the runs
    qint64 bytes = 0;
    bool ok = true;
};

// One run of `work` in a child process: wall time and peak resident memory.
void run_child(const std::function<int()>& work, std::vector<double>& walls, Measure& result)
{
    // The clock starts before the fork, so process creation is part of the time for both sides.
    // The child leaves through _exit, which skips the exit handlers and does not flush its copy of
    // the parent's stdio buffers, so pending table text is not printed twice.
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    int status = 0;
    // wait4 fills in the usage of this one child, where getrusage for children would give the
    // largest peak of all those waited for so far. ru_maxrss is in kilobytes on Linux.
    rusage usage{};
    wait4(child, &status, 0, &usage);
    walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    result.peak_kb = std::max(result.peak_kb, usage.ru_maxrss);
    // Once false it stays false: a single crash or non-zero exit marks the job as failed for all
    // its rounds.
    result.ok = result.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the works RUNS times each in child processes, taking turns within each round so that a change in
// the machine's load weighs on all of them alike.
std::vector<Measure> in_children(const std::vector<std::function<int()>>& works, const QString& output)
{
    std::vector<Measure> results(works.size());
    std::vector<std::vector<double>> walls(works.size());
    for (int round = 0; round < RUNS; ++round) {
        for (std::size_t w = 0; w < works.size(); ++w) {
            QFile::remove(output);
            run_child(works[w], walls[w], results[w]);
            // Each round overwrites the size, so the last one is reported. A run that left no file
            // gives 0.
            results[w].bytes = QFileInfo(output).size();
        }
    }
    for (std::size_t w = 0; w < works.size(); ++w) {
        std::sort(walls[w].begin(), walls[w].end());
        // With five sorted times, index 2 is the third and so the median. RUNS should stay odd for
        // this to be the exact middle.
        results[w].wall_ms = walls[w][RUNS / 2];
    }
    return results;
}

// Runs the export on the calling thread inside the forked child. The lambda is called directly
// when done is emitted, so no event loop is needed, and a run that ends without that signal
// becomes exit code 1. The engine is overridden on a copy, which leaves the caller's settings
// alone.
int ours(const QString& clip, const QString& output, const encoder::Settings& settings,
         const std::optional<grade::Grade>& look)
{
    encoder::Settings chain = settings;
    chain.engine = encoder::Engine::ffmpeg;
    ExportThread job(clip, output, START, DURATION, chain, look);
    bool done = false;
    QObject::connect(job.sig(), &ExportSignals::done, [&done] { done = true; });
    job.run();
    return done ? 0 : 1;
}

// Does not return when it works, since execvp replaces the child with ffmpeg and its exit status
// is the one collected. The 127 is reached only if the program could not be started, and shows up
// as a failed run.
int ffmpeg_tool(const QString& clip, const QString& output, const encoder::Settings& s)
{
    // The reverse filter has to hold the whole stretch in memory, and placed after the scaling it
    // holds the small frames. Without reverse, %4 becomes nothing and the chain runs straight on
    // to split.
    const QString chain =
        QStringLiteral("[0:v]fps=%1,scale=%2:%3:flags=lanczos%4,split[a][b];[b]palettegen=stats_mode=diff:max_colors=%5[p];"
                       "[a][p]paletteuse=dither=%6:diff_mode=rectangle")
            .arg(numbers::general(s.fps))
            .arg(s.width)
            .arg(s.height)
            .arg(s.reverse ? QStringLiteral(",reverse") : QString())
            .arg(s.colors())
            .arg(s.dither());
    const QStringList args{"ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", numbers::general(START), "-t",
                           numbers::general(DURATION), "-i", clip, "-filter_complex", chain, "-loop", "0", "-f", "gif",
                           output};
    // argv only points into these byte arrays, so they have to stay alive and unchanged until
    // execvp, which also needs the closing null pointer.
    std::vector<QByteArray> bytes;
    std::vector<char*> argv;
    for (const QString& arg : args)
        bytes.push_back(arg.toUtf8());
    for (QByteArray& arg : bytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp("ffmpeg", argv.data());
    return 127;
}

// Returns an existing clip as it is, so a changed recipe takes effect only under a new name or
// after the old file is deleted. An empty path means the clip could not be made, and main then
// stops with 1.
QString make_clip(const QString& name, const QStringList& codec)
{
    const QString path = QDir::tempPath() + QStringLiteral("/vellumo-bench/") + name;
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(QFileInfo(path).path());
    std::printf("making %s (once)...\n", qPrintable(path));
    std::fflush(stdout);
    // Encoding to a second name and renaming at the end keeps an interrupted run from leaving half
    // a clip that later runs would accept. The .mov ending tells ffmpeg which container to write.
    const QString partial = path + QStringLiteral(".part.mov");
    const bool made = measure::run_tool(QStringLiteral("ffmpeg"),
                                        QStringList{"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                    "testsrc2=s=1920x1080:r=25:d=8"} + codec + QStringList{partial});
    return made && QFile::rename(partial, path) ? path : QString();
}

// Every colour field and a rotation.
grade::Grade colour_and_turn()
{
    grade::Grade look;
    look.exposure = 20;
    look.contrast = 15;
    look.highlight = -20;
    look.shadow = 25;
    look.temp = 30;
    look.tint = -10;
    look.saturation = 20;
    look.rotate = 5;
    return look;
}

// Without a reference the ratio is left out. With one, 1050 ms against 1000 ms prints as 1.05, so
// above 1 means slower. Memory is cut down to whole megabytes, and a failed job still shows its
// numbers beside the mark.
void row(const char* label, const Measure& m, const Measure* reference, const char* against)
{
    std::printf("  %-24s %9.0f ms %8ld MB %10lld B", label, m.wall_ms, m.peak_kb / 1024, static_cast<long long>(m.bytes));
    if (reference)
        std::printf("   %.2f × %s", m.wall_ms / reference->wall_ms, against);
    std::printf("%s\n", m.ok ? "" : "   FAILED");
}

}  // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    QStringList clip_paths;
    for (int i = 1; i < argc; ++i)
        clip_paths << QString::fromLocal8Bit(argv[i]);
    if (clip_paths.isEmpty()) {
        clip_paths << make_clip("h264-1080p-long-gop.mov", {"-c:v", "libx264", "-preset", "fast", "-g", "250", "-bf", "3",
                                                            "-pix_fmt", "yuv420p"})
                   << make_clip("prores-1080p.mov", {"-c:v", "prores_ks", "-profile:v", "2"});
    }
    const QString output = QDir::tempPath() + QStringLiteral("/vellumo-bench/out.gif");
    std::printf("export of %g s from %g s, median of %d runs, %ld cores\n", DURATION, START, RUNS, sysconf(_SC_NPROCESSORS_ONLN));

    for (const QString& clip : clip_paths) {
        if (clip.isEmpty())
            return 1;
        std::printf("\n%s\n  %-24s %12s %11s %12s\n", qPrintable(QFileInfo(clip).fileName()), "", "wall", "peak RSS", "GIF");
        // The preset sizes are worked out for a 1920×1080 source, which the generated clips are.
        const encoder::Settings hd = encoder::preset_by_key(QStringLiteral("hd")).settings(1920, 1080);
        encoder::Settings hd_reverse = hd;
        hd_reverse.reverse = true;
        const encoder::Settings fhd = encoder::preset_by_key(QStringLiteral("fhd")).settings(1920, 1080);

        // The order matters: the names below pick results by position, so a job added or moved
        // here must be matched there. The lambdas capture by reference, which holds because they
        // all run before this call returns.
        const std::vector<Measure> m = in_children(
            {
                [&] { return ffmpeg_tool(clip, output, hd); },
                [&] { return ours(clip, output, hd, std::nullopt); },
                [&] { return ffmpeg_tool(clip, output, hd_reverse); },
                [&] { return ours(clip, output, hd_reverse, std::nullopt); },
                [&] { return ours(clip, output, hd, colour_and_turn()); },
                [&] { return ours(clip, output, hd, looks::every_field()); },
                [&] { return ffmpeg_tool(clip, output, fhd); },
                [&] { return ours(clip, output, fhd, std::nullopt); },
            },
            output);
        const Measure& tool_hd = m[0];
        const Measure& our_hd = m[1];
        const Measure& tool_rev = m[2];
        const Measure& our_rev = m[3];
        // Both graded runs are later set against the ungraded export and not against the tool, so
        // their ratio shows the cost of the look alone.
        const Measure& our_graded = m[4];
        const Measure& our_all_fields = m[5];
        const Measure& tool_fhd = m[6];
        const Measure& our_fhd = m[7];

        row("ffmpeg hd", tool_hd, nullptr, "");
        row("vellumo hd", our_hd, &tool_hd, "ffmpeg (target ≤ 1.05)");
        row("ffmpeg hd reverse", tool_rev, nullptr, "");
        row("vellumo hd reverse", our_rev, &tool_rev, "ffmpeg (target ≤ 1.05)");
        row("vellumo hd graded", our_graded, &our_hd, "ungraded (target ≤ 1.5)");
        row("vellumo hd every field", our_all_fields, &our_hd, "ungraded (target ≤ 1.3)");
        row("ffmpeg fhd", tool_fhd, nullptr, "");
        row("vellumo fhd", our_fhd, &tool_fhd, "ffmpeg");
    }
    return 0;
}
