// "--export SOURCE -o OUT.gif …": the export engine without a window, for scripts.
#include "arguments.h"
#include "console.h"
#include "exact_output.h"
#include "core/export/encoder.h"
#include "core/base/error.h"
#include "core/base/file_checks.h"
#include "core/export/export_job.h"
#include "core/export/export_thread.h"
#include "core/gif/gif_timing.h"
#include "core/base/leftovers.h"
#include "core/av/media.h"
#include "core/base/numbers.h"
#include "core/export/size_target.h"
#include "modes.h"
#include "platform/settings.h"
#include "stop_signals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace modes {

namespace {

const char* const USAGE =
    "usage: vellumo --export SOURCE -o OUT.gif [--start SECONDS] [--duration SECONDS | --end SECONDS]\n"
    "                [--preset fhd|hd|sd] [--height H | --width W] [--fps F] [--quality Q] [--speed X] [--reverse]\n"
    "                [--encoder vellumo|ffmpeg] [--max-size SIZE]\n"
    "  defaults: the whole clip with the sd preset for the source's size; explicit values override the preset,\n"
    "  and the other side of the picture follows the source's aspect.\n"
    "  --max-size fits the GIF under SIZE bytes (K, M, G: thousands, 1M = 1000000), lowering quality first,\n"
    "  then the frame rate, then the size.\n";

// What parse made of the arguments. An empty optional means the option was absent and leaves the
// choice to a later step. Once parse returns, source and output are not empty, and duration and
// end are never both set, nor height and width.
struct Request {
    QString source;
    QString output;
    double start = 0.0;
    std::optional<double> duration;
    std::optional<double> end;
    QString preset = QStringLiteral("sd");
    std::optional<double> height;
    std::optional<double> width;
    std::optional<double> fps;
    std::optional<double> quality;
    std::optional<double> speed;
    bool reverse = false;
    encoder::Engine engine = encoder::Settings{}.engine;
    std::optional<std::int64_t> max_size;
};

// Thrown for arguments that cannot make an export; the usage text follows the message.
struct BadArguments {
    QString message;
};

// A bound as people write it: no exponent, no digits past what the sum that made it means (0.4 + 0.02 is
// 0.42, 1e7 is 10000000).
QString bound(double value)
{
    return numbers::general(value, 12);
}

// Reads one numeric option. An absent one gives nullopt, so callers can fall back with value_or;
// text that is no number, or a number outside the bounds, throws.
std::optional<double> number(const QCommandLineParser& parser, const QString& name, double low, double high)
{
    if (!parser.isSet(name))
        return std::nullopt;
    bool ok = false;
    const double value = parser.value(name).toDouble(&ok);
    // Bounds made by arithmetic (the start plus the shortest stretch) carry its rounding: a value equal to
    // one in every digit given is within it.
    const double slack = 1e-9 * std::max({1.0, std::abs(low), std::abs(high)});
    if (!ok || !(value >= low - slack && value <= high + slack))
        throw BadArguments{QStringLiteral("--%1: %2 is not a number from %3 to %4").arg(name, parser.value(name), bound(low), bound(high))};
    return value;
}

// Checks syntax, stray words, the two required paths and options that exclude each other before
// reading the numbers. The first problem throws, so cut_for can use a returned Request without
// repeating these checks.
Request parse(const QStringList& args)
{
    QCommandLineParser parser;
    const QStringList valued{"export", "start", "duration", "end", "preset", "height", "width", "fps", "quality", "speed", "encoder", "max-size"};
    for (const QString& name : valued)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    parser.addOption(QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("path")));
    parser.addOption(QCommandLineOption(QStringLiteral("reverse")));
    // Unlike QCommandLineParser::process, parse returns false on a bad option instead of ending
    // the program, so the error leaves through BadArguments with the usage text.
    if (!parser.parse(args))
        throw BadArguments{parser.errorText()};
    // A path with an unquoted space ends up here: --export my clip.mp4 takes "my" as the source
    // and leaves "clip.mp4" over. Refusing it avoids exporting from the wrong file.
    if (!parser.positionalArguments().isEmpty())
        throw BadArguments{QStringLiteral("unexpected: ") + parser.positionalArguments().join(QLatin1Char(' '))};

    Request request;
    request.source = parser.value(QStringLiteral("export"));
    request.output = parser.value(QStringLiteral("output"));
    if (request.source.isEmpty() || request.output.isEmpty())
        throw BadArguments{QStringLiteral("a source and -o OUT.gif are needed")};
    if (parser.isSet(QStringLiteral("duration")) && parser.isSet(QStringLiteral("end")))
        throw BadArguments{QStringLiteral("--duration and --end exclude each other")};
    if (parser.isSet(QStringLiteral("height")) && parser.isSet(QStringLiteral("width")))
        throw BadArguments{QStringLiteral("--height and --width exclude each other")};
    if (parser.isSet(QStringLiteral("preset"))) {
        request.preset = parser.value(QStringLiteral("preset"));
        // cut_for uses what preset_by_key returns without a check, so an unknown key has to be
        // stopped here.
        const auto& presets = encoder::PRESETS;
        if (std::none_of(presets.begin(), presets.end(),
                         [&](const encoder::Preset& p) { return QLatin1String(p.key) == request.preset; }))
            throw BadArguments{QStringLiteral("--preset: unknown preset ") + request.preset};
    }
    // start has to be read before end, whose lower bound is built on it: with --start 5, the bound
    // passed for --end is 5.02.
    request.start = number(parser, QStringLiteral("start"), 0, 1e7).value_or(0.0);
    request.duration = number(parser, QStringLiteral("duration"), 0.02, 1e7);
    request.end = number(parser, QStringLiteral("end"), request.start + 0.02, 1e7);
    request.height = number(parser, QStringLiteral("height"), 2, 16384);
    request.width = number(parser, QStringLiteral("width"), 2, 16384);
    request.fps = number(parser, QStringLiteral("fps"), 0.1, 100);
    request.quality = number(parser, QStringLiteral("quality"), 10, 100);
    request.speed = number(parser, QStringLiteral("speed"), 0.05, 16);
    request.reverse = parser.isSet(QStringLiteral("reverse"));
    if (parser.isSet(QStringLiteral("encoder"))) {
        const std::optional<encoder::Engine> engine = encoder::engine_by_key(parser.value(QStringLiteral("encoder")));
        if (!engine)
            throw BadArguments{QStringLiteral("--encoder: unknown encoder ") + parser.value(QStringLiteral("encoder"))};
        request.engine = *engine;
    }
    if (parser.isSet(QStringLiteral("max-size"))) {
        request.max_size = size_target::parse(parser.value(QStringLiteral("max-size")));
        if (!request.max_size)
            throw BadArguments{QStringLiteral("--max-size: %1 is not a size: a number of bytes above 0, or with K, M or G")
                                   .arg(parser.value(QStringLiteral("max-size")))};
    }
    return request;
}

// The export the request asks for: the preset's settings for the source, each value given overriding it. A GIF is
// never larger than its source: a side asked above the source's is the source's.
Cut cut_for(const Request& request, const media::MediaInfo& info, double duration)
{
    Cut cut{TimeSpan{request.start, duration}, encoder::preset_by_key(request.preset).settings(info.width, info.height),
            std::nullopt, grade::Grade{}};
    // A size typed by hand goes into cut.size as one side; settings.width and settings.height keep
    // the preset's values here. If the source reports no height, --height has no effect and the
    // preset's size stands.
    if (request.height && info.height > 0)
        cut.size = encoder::SizeAsk{encoder::Side::height, *request.height};
    else if (request.width && info.width > 0)
        cut.size = encoder::SizeAsk{encoder::Side::width, *request.width};
    encoder::Settings& settings = cut.settings;
    settings.fps = request.fps.value_or(settings.fps);
    // Quality is read as a double and cut to a whole number, not rounded: 82.9 becomes 82.
    settings.quality = static_cast<int>(request.quality.value_or(settings.quality));
    settings.speed = request.speed.value_or(settings.speed);
    settings.reverse = request.reverse;
    settings.engine = request.engine;
    settings.max_bytes = request.max_size.value_or(0);
    return cut;
}

// On a terminal the carriage return draws each percentage over the last; in a pipe or log each
// takes its own line. Without the flush, text with no newline could sit in stdout's buffer unseen.
void show_progress(int percent, bool terminal)
{
    const QByteArray text = QStringLiteral("đang xuất GIF… %1%").arg(percent).toUtf8();
    std::fprintf(stdout, terminal ? "\r%s" : "%s\n", text.constData());
    std::fflush(stdout);
}

}  // namespace

// Runs one export from the arguments to the result line. Returns 0 on success, 2 for bad
// arguments, an unreadable source or a failed export, and 128 plus the signal number when stopped.
int export_gif(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    stop_signals::Watch stop;
    leftovers::keep_register_in(settings::ensure_dirs());
    leftovers::sweep_registered();
    Request request;
    try {
        request = parse(arguments::exact(argc, argv));
    } catch (const BadArguments& bad) {
        std::fprintf(stderr, "%s\n%s", qPrintable(bad.message), USAGE);
        return 2;
    }

    media::MediaInfo info;
    try {
        info = media::probe(request.source);
    } catch (const vellumo::Error& error) {
        std::fprintf(stderr, "%s\n", error.report().toUtf8().constData());
        return 2;
    }
    // A source that reports no duration is measured by its frames: 250 frames at 25 fps make 10
    // seconds. probe_pts is called only in that case.
    const double length = info.duration > 0 ? info.duration
                                            : static_cast<double>(media::frame_count(info, media::probe_pts(request.source))) / info.fps;
    // An explicit duration wins, then the distance to --end, then the rest of the clip: on a 12
    // second source, --start 5 --end 8 gives 3 seconds and --start 5 alone gives 7.
    const double duration = request.duration ? *request.duration
                                             : request.end ? *request.end - request.start
                                                           : length - request.start;
    const ExportJob asked = ExportJob::from(cut_for(request, info, duration), info);
    // Players show a delay below 2 cs as 10 cs: a faster GIF would play slower, so it plays at 50 fps.
    const double fps = gif_timing::playable(asked.settings.fps);
    // This only tells the user, on stderr so that stdout keeps to progress and result: --fps 60
    // names 50 as the most a GIF can play. asked is not altered here and the run goes on.
    if (fps < asked.settings.fps)
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("--fps %1: GIF chỉ phát được tối đa %2 fps (mỗi frame ít nhất 2 cs), xuất ở %2 fps")
                         .arg(numbers::general(asked.settings.fps), numbers::general(fps))
                         .toUtf8()
                         .constData());

    // An OUT whose name is no text is written beside it and then renamed to exactly its bytes; the file of
    // that name, when there is one, is held open (arguments::exact) and checked as any OUT is.
    std::optional<ExactOutput> exact;
    // When bytes_of gives nothing, OUT goes to the job as it is and exact stays empty. Otherwise
    // exact is set, and the steps after the run use that to rename the file and show its name.
    if (const QByteArray bytes = arguments::bytes_of(request.output); !bytes.isEmpty()) {
        try {
            // Existence is asked with the raw bytes, since decoding a name that is no text may not
            // lead back to them. With no file there yet, there is nothing to overwrite and the
            // check is skipped.
            if (::access(bytes.constData(), F_OK) == 0)
                file_checks::require_safe_destination(request.source, request.output);
        } catch (const vellumo::Error& error) {
            // Named as the user wrote it, not by the open file that stands for it.
            const QString report = error.report().replace(request.output, QFile::decodeName(bytes));
            std::fprintf(stderr, "%s\n", report.toUtf8().constData());
            return 2;
        }
        exact.emplace(bytes);
    }
    ExportThread job(asked, exact ? exact->stand_in() : request.output);
    const bool terminal = isatty(fileno(stdout)) != 0;
    QString failure;
    qint64 bytes = 0;
    // job.run() below is a direct call that blocks here, and a connection without a context object
    // calls its lambda in the emitting thread. What run emits on this thread has therefore reached
    // failure and bytes when it returns, with no event loop.
    QObject::connect(job.sig(), &ExportSignals::progress, [terminal](int percent) { show_progress(percent, terminal); });
    QObject::connect(job.sig(), &ExportSignals::failed, [&failure](const QString& message) { failure = message; });
    QObject::connect(job.sig(), &ExportSignals::done, [&bytes](const QString&, qint64 size) { bytes = size; });
    stop.watch(job);
    job.run();
    if (terminal)
        std::fputs("\n", stdout);
    // Asked before failure is looked at, so a cancelled run ends with the signal's status whatever
    // the job reported. It also comes before commit, so a stopped export is not renamed to OUT.
    if (stop.received() != 0)
        return stop.stopped();

    if (failure.isEmpty() && exact) {
        try {
            exact->commit();
        } catch (const vellumo::Error& error) {
            failure = error.report();
        }
    }
    if (exact)
        failure.replace(exact->stand_in(), exact->shown());  // a failed write names OUT as given
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
        return 2;
    }
    QString damaged = job.frames_damaged() > 0 ? QStringLiteral(", %1 frame hỏng (đã bỏ qua)").arg(job.frames_damaged())
                                               : QString();
    if (job.gaps_closed() > 0)
        damaged += QStringLiteral(", %1 chỗ thời gian nhảy vọt (đã nối liền)").arg(job.gaps_closed());
    // Report what the job made, not what was asked: with --max-size the quality, frame rate and
    // size may have been lowered on the way.
    const encoder::Settings& made = job.made_with();
    if (request.max_size)
        console::line(QStringLiteral("dưới %1 byte: chất lượng %2").arg(*request.max_size).arg(made.quality));
    console::line(QStringLiteral("%1: %2x%3 @ %4 fps, %5 frame, %6 byte%7")
                      .arg(exact ? exact->shown() : QFileInfo(request.output).absoluteFilePath())
                      .arg(made.width)
                      .arg(made.height)
                      .arg(numbers::general(made.fps))
                      .arg(job.frames_written())
                      .arg(bytes)
                      .arg(damaged));
    return 0;
}

}  // namespace modes
