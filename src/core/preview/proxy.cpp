/*
 * Decides whether a clip needs a proxy, derives the proxy's file name and builds it on a worker
 * thread. The thread decodes the source frame by frame, scales each picture and encodes it into a
 * part file, which is renamed onto the destination once it is complete. The builder and its thread
 * work on one shared block: its flags carry pause and cancel to the thread, its carrier posts
 * progress and the result back. A claim on the destination, taken before the thread starts,
 * settles which of several builds may put its file in place or take it away.
 */
#include "core/preview/proxy.h"

#include "core/av/av.h"
#include "core/base/claims.h"
#include "core/base/numbers.h"
#include "core/base/processor_budget.h"
#include "core/preview/proxy_writer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

namespace proxy {

const QStringList& INTRA_CODECS()
{
    static const QStringList codecs{"cfhd", "v210", "dnxhd", "mjpeg", "prores", "rawvideo"};
    return codecs;
}

bool should_build(int width, const QString& codec)
{
    return width > SKIP_IF_WIDTH_BELOW || !INTRA_CODECS().contains(codec);
}

QString path_for(const QString& source, const QString& cache_dir)
{
    const QFileInfo info(source);
    QString key = QDir::cleanPath(info.absoluteFilePath());
    // A source that does not exist is keyed by its path alone.
    if (info.exists()) {
        // Whole seconds, truncated.
        const qint64 modified = info.lastModified().toMSecsSinceEpoch() / 1000;
        key += QStringLiteral("|%1|%2").arg(info.size()).arg(modified);
    }
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(cache_dir).filePath(QStringLiteral("proxy_") + QString::fromLatin1(digest.left(16)) +
                                    QStringLiteral(".mov"));
}

QString part_path(const QString& destination)
{
    // Build threads call this at the same time, so the counter is atomic; it makes names unique
    // within one run of the program.
    static std::atomic<std::uint64_t> next{1};
    return QStringLiteral("%1.%2%3").arg(destination).arg(next++).arg(QLatin1String(PART_SUFFIX));
}

}  // namespace proxy

namespace {

constexpr std::int64_t PROGRESS_EVERY = 50;  // frames between two progress reports
constexpr QSize UNKNOWN_SIZE{960, 540};

// Thrown by wait_to_go() to leave build() from inside its loop; unwinding destroys the writer and
// the input before run() removes the part file.
struct Cancelled {};

// At most WIDTH wide, the source's shape, both sides even; a source of unknown size counts as 960×540.
QSize proxy_size(int source_width, int source_height)
{
    const int from_w = source_width > 0 ? source_width : UNKNOWN_SIZE.width();
    const int from_h = source_height > 0 ? source_height : UNKNOWN_SIZE.height();
    // The height follows from the width already limited and made even, which keeps the shape:
    // 1080×1920 gives width 960, then 1706.67, rounded to 1707 and made even as 1706.
    const int width = av::even_size(std::min(proxy::WIDTH, from_w));
    const auto height = numbers::round_half_even(static_cast<double>(from_h) * width / from_w);
    return {width, av::even_size(static_cast<int>(height))};
}

// One tick per frame at the source rate rounded to a whole number: frame i has timestamp i.
AVRational proxy_time_base(AVRational rate)
{
    // 30000/1001 gives 30 ticks. A rate of 0.4 would round to 0, an invalid denominator, hence the
    // lower limit of 1.
    const auto ticks = numbers::round_half_even(av_q2d(rate));
    return {1, static_cast<int>(std::max<std::int64_t>(1, ticks))};
}

void replace(const QString& from, const QString& to)
{
    std::error_code error;
    // The part file lies beside the destination, so this is a rename within one folder, and an
    // older proxy of that name is replaced.
    std::filesystem::rename(QFileInfo(from).filesystemFilePath(), QFileInfo(to).filesystemFilePath(), error);
    if (error)
        throw vellumo::Error(QStringLiteral("cannot move %1 into place: %2")
                                 .arg(from, QString::fromLocal8Bit(error.message().c_str())));
}

}  // namespace

struct ProxyBuilder::Shared {
    QString source;
    QString destination;
    std::int64_t total;
    std::shared_ptr<WorkerFlags> flags;
    std::shared_ptr<ProxySignals> carrier;
    std::uint64_t claim = 0;  // on the destination, taken when the build starts

    void run() noexcept
    {
        const QString part = proxy::part_path(destination);
        QString failure;
        bool moved = false;
        try {
            build(part);
            // Only the newest build of the destination moves its file into place.
            moved = claims::while_owner(destination, claim, [&] { replace(part, destination); });
        } catch (const Cancelled&) {
        } catch (const vellumo::Error& error) {
            failure = error.report();
        } catch (const std::exception& error) {
            failure = QStringLiteral("Error: ") + QString::fromLocal8Bit(error.what());
        }
        // After a successful move nothing is left under this name; after a cancel, an error or a
        // lost claim this deletes the unfinished or unwanted file.
        QFile::remove(part);

        ProxySignals* sig = carrier.get();
        // No failure and no move means that the build was cancelled or lost the destination to a
        // newer one; either way nothing is posted. A stop also outweighs a failure, so an error
        // met while cancelling is not reported.
        const bool stopped = flags->stop || (failure.isEmpty() && !moved);
        if (stopped || !failure.isEmpty()) {
            // Cancelled after the rename: the proxy goes, unless a newer build has put its own in place.
            claims::release(destination, claim, [&] {
                // Without this test, a build that never moved its file would delete a proxy
                // already at the destination.
                if (moved)
                    QFile::remove(destination);
            });
            flags->running = false;
            if (!stopped)
                sig->post([sig, failure] { emit sig->failed(failure); });
            return;
        }
        // Cleared before the post, so a receiver of the signal no longer finds the build running.
        // The claim is not released here, because the second callback below needs its id.
        flags->running = false;
        // A cancel that comes after this point still takes the proxy away.
        sig->post([sig, path = destination] { emit sig->ready(path); },
                  [path = destination, id = claim] { claims::release(path, id, [&] { QFile::remove(path); }); });
    }

    void build(const QString& part)
    {
        const int threads = budget::worker_threads();
        av::Source input = av::open_source(source, {threads, FF_THREAD_FRAME | FF_THREAD_SLICE});
        AVFormatContext* format = input.format.get();
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            if (format->streams[i] != input.stream)
                format->streams[i]->discard = AVDISCARD_ALL;
        }

        const QSize shown = av::shown_size(input);
        const QSize size = proxy_size(shown.width(), shown.height());
        input.fit = size;
        const AVRational average = input.stream->avg_frame_rate;
        // A missing average rate, such as 0/0, counts as 25 frames per second.
        const AVRational rate = average.num > 0 && average.den > 0 ? average : AVRational{25, 1};
        const AVRational time_base = proxy_time_base(rate);
        ProxyWriter writer(part, size, rate, time_base, threads, av::shown_colours(input));

        const av::Frame frame = av::make_frame();
        const av::Frame picture = av::make_frame();
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = size.width();
        picture->height = size.height();
        picture->color_range = AVCOL_RANGE_MPEG;
        // The buffer is sized from the format, width and height, so those must be set first.
        av::check(av_frame_get_buffer(picture.get(), 0));
        av::Scaler scaler;

        std::int64_t done = 0;
        while (av::next_frame(input, frame.get())) {
            wait_to_go();
            // The encoder may still hold the previous picture.
            av::check(av_frame_make_writable(picture.get()));
            SwsContext* sws = scaler.get(frame.get(), size, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG);
            av::check(sws_scale(sws, frame->data, frame->linesize, 0, frame->height, picture->data, picture->linesize));
            av_frame_unref(frame.get());
            // Frames are numbered by count, not by source time: a source with uneven timing comes
            // out evenly spaced, but its decoded frame i stays frame i.
            picture->pts = done;
            writer.write(picture.get());
            // Counted after the write; 120 frames report 50 and 100, and the last 20 go
            // unreported.
            if (++done % PROGRESS_EVERY == 0) {
                ProxySignals* sig = carrier.get();
                sig->post([sig, done, total = total] { emit sig->progress(done, total); });
            }
        }
        writer.finish();
    }

    // Before each frame: a cancel ends the build, a pause holds it until resumed or cancelled.
    void wait_to_go() const
    {
        // The wait returns only once paused is false, so setting stop alone does not wake a build
        // that already sleeps here.
        while (flags->paused && !flags->stop)
            flags->paused.wait(true);
        if (flags->stop)
            throw Cancelled{};
    }
};

ProxyBuilder::ProxyBuilder(const QString& source, const QString& destination, std::int64_t total)
    : WorkerHandle("vellumo-proxy"), _shared(std::make_shared<Shared>())
{
    _shared->source = source;
    _shared->destination = destination;
    _shared->total = std::max<std::int64_t>(1, total);
    _shared->flags = _flags;
    _shared->carrier = _carrier;
}

void ProxyBuilder::start()
{
    // A claim other than 0 marks a builder already started; each one builds at most once.
    if (_shared->claim != 0)
        return;
    // Claimed before the thread runs, so that a build started after this one always owns the path last.
    _shared->claim = claims::claim(_shared->destination);
    WorkerHandle::start([shared = _shared] { shared->run(); });
}

void ProxyBuilder::pause()
{
    if (!_flags->stop)
        _flags->paused = true;
}

void ProxyBuilder::resume()
{
    // Cleared before the notification, since a woken thread that still read true would go back to
    // sleep.
    _flags->paused = false;
    _flags->paused.notify_all();
}

