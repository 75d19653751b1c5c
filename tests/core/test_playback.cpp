// The playback engine on numbered clips: every delivered frame says which frame it really is, so a
// seek, a step or a play can be checked frame by frame.
#include "core/av/media.h"
#include "core/preview/playback.h"
#include "support/clips.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

// Drives a threaded playback engine through seeks, steps, plays, scrubbing, bad files and
// shutdown. The clips and timestamp tables are made once at the start and shared; the tests then
// send an engine requests and poll take_frame for what its thread decoded. A seek returns a
// generation number, which the frames it leads to carry, so late frames of an earlier request can
// be told from the wanted ones. Timing matters throughout: a frame is waited for generously, while
// the absence of one can only be watched for during a short quiet spell.
Q_DECLARE_METATYPE(std::vector<qint64>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

constexpr auto WAIT = 10s;  // a frame that has not come by then never comes
constexpr auto QUIET = 400ms;  // how long "nothing arrives" is watched for

// The next delivered frame, waiting at most `timeout`.
std::optional<PlaybackFrame> next(PlaybackEngine& engine, std::chrono::milliseconds timeout = WAIT)
{
    const QDeadlineTimer deadline(timeout);
    // The queue is looked at before the clock, so even a zero timeout makes one try.
    do {
        if (auto frame = engine.take_frame())
            return frame;
        std::this_thread::sleep_for(1ms);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

// Runs the condition on the test's own thread at least once, then about every millisecond. The
// condition may do work of its own, such as emptying the frame queue.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = WAIT)
{
    const QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Threads of this process (the engine's own and its decoder's slice threads among them).
int thread_count()
{
    // Linux lists each thread as a directory here. Without /proc the list is empty and the count
    // is 0, which would prove nothing, so the tests that count threads skip themselves first.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

bool file_is_open(const QString& path)
{
    // The links under /proc/self/fd hold resolved absolute paths, so the wanted path has to be
    // resolved too before the two can be compared.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return false;  // no such file
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(fds.begin(), fds.end(), [&](const QFileInfo& fd) { return fd.symLinkTarget() == wanted; });
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase before the others;
// the plain private functions are helpers and are not run as tests. The clips live in the
// temporary directory, which goes away with this object.
class TestPlayback : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _long_gop;  // 120 frames, one key frame, B-frames; a name with spaces and non-ASCII letters
    media::PtsTable _pts;
    QString _intra;     // 150 MJPEG frames in Matroska, every one a key frame
    QString _far;       // 300 frames at 25 fps, key frames 10 s apart (frames 0 and 250), B-frames
    media::PtsTable _far_pts;

    QString path(const char* name) const { return _dir.filePath(QString::fromUtf8(name)); }

    std::unique_ptr<PlaybackEngine> started(int out_w = 256, int out_h = 144)
    {
        return started_on(_long_gop, _pts, out_w, out_h);
    }

    // Hands back an engine whose thread is already running. The pointer lets a test destroy the
    // engine midway and look at what is left. The table must belong to the same clip, as frame
    // numbers are positions in it.
    std::unique_ptr<PlaybackEngine> started_on(const QString& clip, const media::PtsTable& pts, int out_w = 256,
                                               int out_h = 144)
    {
        auto engine = std::make_unique<PlaybackEngine>(clip, pts, 25.0, out_w, out_h);
        engine->start();
        return engine;
    }

    // Seeks and checks the one frame that comes back: its generation, index, picture and size.
    void expect_seek(PlaybackEngine& engine, qint64 target, qint64 expected, QSize size = {256, 144})
    {
        // This is a seek without play, so one picture is due. The generation is kept to tell it
        // from a frame left over from before.
        const int generation = engine.seek(target);
        const std::optional<PlaybackFrame> frame = next(engine);
        QVERIFY2(frame, qPrintable(QStringLiteral("no frame for a seek to %1").arg(target)));
        QCOMPARE(frame->generation, generation);
        QCOMPARE(frame->index, expected);
        // The number is read out of the picture itself, so a right index on a wrong picture still
        // fails.
        QCOMPARE(clips::read_number(frame->image), int(expected));
        QCOMPARE(frame->image.size(), size);
        QCOMPARE(frame->image.format(), QImage::Format_RGB888);
    }

    // Takes frames until the end of the stream; they must run on from `first` with nothing missed or repeated.
    void expect_consecutive(PlaybackEngine& engine, qint64 first, qint64 last, int generation)
    {
        // The last frame named must be the clip's own last one, because the end of the stream is
        // waited for right after it.
        for (qint64 index = first; index <= last; ++index) {
            const std::optional<PlaybackFrame> frame = next(engine);
            QVERIFY2(frame, qPrintable(QStringLiteral("playback stopped before frame %1").arg(index)));
            QCOMPARE(frame->generation, generation);
            QCOMPARE(frame->index, index);
            QCOMPARE(clips::read_number(frame->image), int(index));
        }
        // The engine may notice the end only after it has handed over the last frame, so the flag
        // is polled, not read once. After that the queue must be empty.
        QVERIFY(wait_until([&] { return engine.eof(); }));
        QVERIFY(!engine.take_frame());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _long_gop = clips::numbered(path("phim dài GOP.mp4"), clips::Spec::long_gop(120));
        _pts = media::probe_pts(_long_gop);
        // The tests treat frame numbers as positions in this table, so a missing or extra entry
        // would throw off their expectations; it is better caught here.
        QCOMPARE(_pts.size(), size_t(120));
        _intra = clips::numbered(path("intra.mkv"), clips::Spec::intra(150));

        clips::Spec far = clips::Spec::long_gop(300);
        // With 250 frames between key frames, a clip of 300 has them at 0 and 250. A seek to 247
        // therefore has to decode its way from frame 0, while one to 260 has only ten frames to
        // go.
        far.codec << QStringLiteral("-g") << QStringLiteral("250") << QStringLiteral("-keyint_min")
                  << QStringLiteral("250");  // the later options win
        _far = clips::numbered(path("xa khung khoá.mp4"), far);
        _far_pts = media::probe_pts(_far);
        QCOMPARE(_far_pts.size(), size_t(300));
    }

    void index_of_data()
    {
        QTest::addColumn<std::vector<qint64>>("table");
        QTest::addColumn<std::optional<qint64>>("frame_pts");
        QTest::addColumn<std::optional<qint64>>("pos");
        QTest::addColumn<std::optional<qint64>>("target");
        QTest::addColumn<qint64>("index");
        // The rows follow the order of precedence: a timestamp looked up in the table, then pos,
        // then the seek target, and 0 when there is nothing to go by.
        const std::vector<qint64> table{0, 512, 1024, 1536};
        const std::optional<qint64> none;
        QTest::newRow("exact entry") << table << std::optional<qint64>(1024) << none << none << qint64(2);
        // 255 is 255 away from entry 0 and 257 away from entry 1, so index 0 wins. One tick more
        // makes both distances 256, and the next row sends that tie to the later entry.
        QTest::newRow("nearer the earlier") << table << std::optional<qint64>(255) << none << none << qint64(0);
        QTest::newRow("halfway goes to the later") << table << std::optional<qint64>(256) << none << none << qint64(1);
        QTest::newRow("nearer the later") << table << std::optional<qint64>(1500) << none << none << qint64(3);
        // Timestamps outside the table are held to its ends: -300 gives the first index and 9000
        // the last, 3.
        QTest::newRow("before the first") << table << std::optional<qint64>(-300) << none << none << qint64(0);
        QTest::newRow("past the end") << table << std::optional<qint64>(9000) << none << none << qint64(3);
        // 512 is entry 1, so the 3 and the 2 offered beside it are ignored.
        QTest::newRow("timestamp wins over pos") << table << std::optional<qint64>(512) << std::optional<qint64>(3)
                                                 << std::optional<qint64>(2) << qint64(1);
        QTest::newRow("no timestamp: pos") << table << none << std::optional<qint64>(3) << std::optional<qint64>(1)
                                           << qint64(3);
        QTest::newRow("no timestamp after a seek: target") << table << none << none << std::optional<qint64>(2)
                                                           << qint64(2);
        QTest::newRow("nothing known") << table << none << none << none << qint64(0);
        // With no entries to compare with, 512 cannot be turned into an index, so the target, 100,
        // stands.
        QTest::newRow("empty table ignores the timestamp")
            << std::vector<qint64>{} << std::optional<qint64>(512) << none << std::optional<qint64>(100) << qint64(100);
    }
    void index_of()
    {
        QFETCH(std::vector<qint64>, table);
        QFETCH(std::optional<qint64>, frame_pts);
        QFETCH(std::optional<qint64>, pos);
        QFETCH(std::optional<qint64>, target);
        const media::PtsTable pts(table.begin(), table.end());
        // Called on the class, so no engine or thread is needed. The cast gives the result the
        // column's type, which QTEST insists on.
        QTEST(qint64(PlaybackEngine::_index_of(pts, frame_pts, pos, target)), "index");
    }

    void seek_delivers_the_exact_frame_data()
    {
        QTest::addColumn<qint64>("target");
        QTest::addColumn<qint64>("expected");
        // The clip's one key frame is frame 0, so the frames on the way to 61 have to be decoded
        // without being delivered.
        QTest::newRow("middle of the GOP") << qint64(61) << qint64(61);
        QTest::newRow("a B-frame") << qint64(62) << qint64(62);
        QTest::newRow("first") << qint64(0) << qint64(0);
        QTest::newRow("last") << qint64(119) << qint64(119);
        // Targets outside the clip are held to its ends: 500 becomes 119, and -5 in the row below
        // becomes 0.
        QTest::newRow("past the end") << qint64(500) << qint64(119);
        QTest::newRow("negative") << qint64(-5) << qint64(0);
    }
    void seek_delivers_the_exact_frame()
    {
        QFETCH(qint64, target);
        QFETCH(qint64, expected);
        const auto engine = started();
        expect_seek(*engine, target, expected);
        QVERIFY(!next(*engine, QUIET));  // a seek delivers one frame only
    }

    void seeks_back_and_forth_on_one_engine()
    {
        const auto engine = started();
        // Each seek starts from the state the one before left behind. The list has long jumps, a
        // step forward (37 to 38), a short way back (38 to 36), and targets past both ends
        // followed by ordinary ones.
        for (const auto& [target, expected] : std::vector<std::pair<qint64, qint64>>{
                 {61, 61}, {0, 0}, {119, 119}, {37, 37}, {38, 38}, {36, 36}, {500, 119}, {-5, 0}, {1, 1}, {90, 90}}) {
            expect_seek(*engine, target, expected);
            // A failed check inside expect_seek returns from that helper only. Without this test
            // the loop would go on and bury the first failure under later ones.
            if (QTest::currentTestFailed())
                return;
        }
    }

    void playing_on_delivers_consecutive_frames()
    {
        const auto engine = started();
        expect_seek(*engine, 20, 20);
        // Frame 20 has already been delivered, so playing goes on at 21.
        const int generation = engine->play();
        QCOMPARE(generation, engine->generation());
        expect_consecutive(*engine, 21, 119, generation);

        // The engine has run to its end here. A seek that plays must bring it back and deliver the
        // target itself, 61, before the frames after it.
        const int again = engine->seek(61, true);
        expect_consecutive(*engine, 61, 119, again);
    }

    // Far past a key frame the way to the target is decoded with frame threads; near it, as ever.
    void far_seeks_deliver_the_exact_frame_data()
    {
        QTest::addColumn<qint64>("target");
        QTest::newRow("5 s past a key frame") << qint64(125);
        QTest::newRow("9.9 s past a key frame") << qint64(247);
        QTest::newRow("the last frame") << qint64(299);
        // Counted from the key frame at 250, this target is exactly FAR_FRAMES away and the next
        // row's is one frame less. Both must stay below 300: a larger FAR_FRAMES would push them
        // past the clip's end, where a seek gives frame 299 instead.
        QTest::newRow("just past the crossover") << qint64(250 + PlaybackEngine::FAR_FRAMES);
        QTest::newRow("just before the crossover") << qint64(250 + PlaybackEngine::FAR_FRAMES - 1);
        QTest::newRow("the second key frame") << qint64(250);
    }
    void far_seeks_deliver_the_exact_frame()
    {
        QFETCH(qint64, target);
        const auto engine = started_on(_far, _far_pts);
        expect_seek(*engine, target, target);
        QVERIFY(!next(*engine, QUIET));
    }

    void far_and_near_seeks_take_turns_on_one_engine()
    {
        const auto engine = started_on(_far, _far_pts);
        // Switches between long and short ways from a key frame, in both directions. 125 followed
        // by 124 matters because a decoder that has passed a frame cannot reach it by going on.
        for (const qint64 target : std::vector<qint64>{247, 10, 299, 260, PlaybackEngine::FAR_FRAMES + 6, 5, 125, 124, 251, 0, 248}) {
            expect_seek(*engine, target, target);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void far_seek_then_step_then_play_runs_on()
    {
        const auto engine = started_on(_far, _far_pts);
        // 240 lies that many frames past the key frame at 0, so the step that follows has to carry
        // on from a far seek.
        expect_seek(*engine, 240, 240);
        expect_seek(*engine, 241, 241);  // a step: the decoder that reached 240 goes on
        const int generation = engine->play();
        expect_consecutive(*engine, 242, 299, generation);

        // A step and play sent at once behind a far seek: the far seek's frame, if the engine got to it
        // before it saw the step, is stale; then the frames run on from the step.
        const int first = engine->seek(125);
        // The engine may see both requests together or start on the first alone; the test has to
        // accept either.
        const int step = engine->seek(126, true);
        std::optional<PlaybackFrame> frame;
        // Drops frames of the overtaken seek. A wait that ran out gives no frame and ends the loop
        // too, so a stuck engine fails the next check and does not hang the test.
        do
            frame = next(*engine);
        while (frame && frame->generation == first);
        QVERIFY(frame);
        QCOMPARE(frame->generation, step);
        QCOMPARE(frame->index, qint64(126));
        QCOMPARE(clips::read_number(frame->image), 126);
        expect_consecutive(*engine, 127, 299, step);
    }

    // A far seek goes through the frame-threaded decoder, and shutting down ends every thread the engine started.
    // (How many threads run in between is FFmpeg's business and varies with the machine, so it is not compared.)
    void far_seek_decodes_with_frame_threads_until_shutdown()
    {
        if (!QFileInfo::exists(QStringLiteral("/proc/self/task")))
            QSKIP("needs /proc to see the threads");
        if (std::thread::hardware_concurrency() < 2)
            QSKIP("one processor: FFmpeg decodes with a single thread");
        // Counted before the engine exists, so that its threads and its decoder's all show up as
        // extra.
        const int before = thread_count();
        auto engine = started_on(_far, _far_pts);
        expect_seek(*engine, 10, 10);
        expect_seek(*engine, 247, 247);
        engine.reset();
        // At most, not exactly: a thread left from an earlier test may have ended in the meantime.
        // The count is polled because a finished thread can stay listed for a moment.
        QVERIFY(wait_until([&] { return thread_count() <= before; }, 2s));
    }

    void step_to_the_next_frame_keeps_decoding()
    {
        const auto engine = started();
        expect_seek(*engine, 61, 61);
        // Had the demuxer been moved, the first frame decoded would be the key frame, which scrubbing shows.
        engine->set_scrub(true);
        // The half size shows that scrubbing is on; picture 62, where a fresh seek would show 0,
        // shows that the decoder simply went on.
        expect_seek(*engine, 62, 62, {128, 72});
        expect_seek(*engine, 63, 63, {128, 72});
    }

    void scrubbing_shows_the_key_frame_at_half_size()
    {
        const auto engine = started();
        engine->set_scrub(true);
        // Scrubbing to 61 stops at the key frame before it, 0, and the frame reports the index it
        // really shows, not the one asked for. That spares decoding the 61 frames between.
        expect_seek(*engine, 61, 0, {128, 72});
        engine->set_scrub(false);
        expect_seek(*engine, 61, 61);
    }

    void output_and_scrub_sizes_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("out");
        QTest::addColumn<QSize>("scrub");
        QTest::newRow("1920×1080") << QSize(1920, 1080) << QSize(1920, 1080) << QSize(960, 540);
        // Sizes are cut down to even numbers, before and after halving: 255×143 becomes 254×142,
        // whose half, 127×71, becomes 126×70.
        QTest::newRow("odd") << QSize(255, 143) << QSize(254, 142) << QSize(126, 70);
        // 5×3 is cut to 4×2. Half of that is 2×1, and since no side may fall below 2, the scrub
        // size is 2×2. The same floor catches zero and negative sizes in the next row.
        QTest::newRow("tiny") << QSize(5, 3) << QSize(4, 2) << QSize(2, 2);
        QTest::newRow("none") << QSize(0, -4) << QSize(2, 2) << QSize(2, 2);
    }
    void output_and_scrub_sizes()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, out);
        const auto engine = started(asked.width(), asked.height());
        QCOMPARE(QSize(engine->out_w(), engine->out_h()), out);
        // The comma operator sends the seek first, drops the generation it returns and then waits
        // for the frame.
        const std::optional<PlaybackFrame> full = (engine->seek(30), next(*engine));
        QVERIFY(full);
        QCOMPARE(full->image.size(), out);
        engine->set_scrub(true);
        // Scrubbing brings the key frame, not frame 30, so only the size is compared.
        const std::optional<PlaybackFrame> scrub = (engine->seek(30), next(*engine));
        QVERIFY(scrub);
        QTEST(scrub->image.size(), "scrub");
    }

    void scaled_frames_keep_the_colours_of_the_capture_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<bool>("table");
        clips::Spec full_range;
        full_range.codec = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                            QStringLiteral("yuv420p10le"), QStringLiteral("-color_range"), QStringLiteral("pc")};
        QTest::newRow("H.264, limited range") << _long_gop << true;
        QTest::newRow("10-bit H.264, full range") << clips::numbered(path("full range.mp4"), full_range) << true;
        QTest::newRow("MJPEG, no table") << _intra << false;
    }
    void scaled_frames_keep_the_colours_of_the_capture()
    {
        QFETCH(QString, clip);
        QFETCH(bool, table);
        // The row without a table hands an empty one to the engine and to the capture alike, so
        // both have to find frame 45 without timestamps.
        const media::PtsTable pts = table ? media::probe_pts(clip) : media::PtsTable{};
        PlaybackEngine engine(clip, pts, 25.0, 128, 72);
        engine.start();
        engine.seek(45);
        const std::optional<PlaybackFrame> frame = next(engine);
        QVERIFY(frame);
        // The reference is captured first and then shrunk by Qt. The two scalers differ slightly,
        // so the pictures are compared by their mean difference and not for equality.
        const QImage capture = media::frame_image(clip, pts, 45).scaled(128, 72, Qt::IgnoreAspectRatio,
                                                                        Qt::SmoothTransformation);
        // Makes sure that the reference shows the right frame; otherwise the comparison below
        // would measure two different pictures.
        QCOMPARE(clips::read_number(capture), 45);
        qint64 difference = 0;
        for (int y = 0; y < 72; ++y) {
            for (int x = 0; x < 128; ++x) {
                const QColor a = frame->image.pixelColor(x, y);
                const QColor b = capture.pixelColor(x, y);
                difference += qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
            }
        }
        // The average over 128 × 72 × 3 = 27648 colour values, each from 0 to 255. The limit of 3
        // allows a summed difference of just under 82944.
        const double mean = double(difference) / (128 * 72 * 3);
        QVERIFY2(mean < 3, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
    }

    void only_the_last_queued_seek_is_carried_out()
    {
        PlaybackEngine engine(_long_gop, _pts, 25.0, 256, 144);
        // The engine is not started yet, so all three seeks are certain to be waiting when its
        // thread first looks.
        engine.seek(10);
        engine.seek(50);
        // Generations count up from 1 with each seek, even for seeks that are never carried out.
        QCOMPARE(engine.seek(90), 3);
        engine.start();
        const std::optional<PlaybackFrame> frame = next(engine);
        QVERIFY(frame);
        QCOMPARE(frame->generation, 3);
        QCOMPARE(frame->index, 90);
        QCOMPARE(clips::read_number(frame->image), 90);
        QVERIFY(!next(engine, QUIET));
    }

    void seek_then_pause_delivers_nothing()
    {
        PlaybackEngine engine(_long_gop, _pts, 25.0, 256, 144);
        const int generation = engine.seek(40);
        engine.pause();
        engine.start();
        QVERIFY(!next(engine, QUIET));
        // The decoder was still moved: playing starts at the frame that was asked for.
        QCOMPARE(engine.play(), generation);
        const std::optional<PlaybackFrame> frame = next(engine);
        QVERIFY(frame);
        QCOMPARE(frame->generation, generation);
        QCOMPARE(frame->index, 40);
        QCOMPARE(clips::read_number(frame->image), 40);
    }

    void seek_throws_away_the_frames_not_taken()
    {
        const auto engine = started();
        engine->seek(0, true);
        std::this_thread::sleep_for(300ms);  // the queue fills with frames of the first generation
        const int generation = engine->seek(90);
        // Nothing is taken during this wait, so the engine itself has to clear the old frames to
        // make room for the new one.
        std::this_thread::sleep_for(QUIET);  // left alone, the stale frames would block the new one
        // Taken without waiting: the frame must already be at the head of the queue.
        const std::optional<PlaybackFrame> frame = engine->take_frame();
        QVERIFY(frame);
        QCOMPARE(frame->generation, generation);
        QCOMPARE(frame->index, 90);
        QVERIFY(!engine->take_frame());
    }

    void empty_table_seeks_by_time_and_numbers_on_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("picture");  // what frame 100 ÷ fps seconds really is
        // 100 ÷ 25 is 4 s, and the clip really runs at 25 frames a second, so picture 100 is
        // there.
        QTest::newRow("25 fps") << 25.0 << 100;
        QTest::newRow("rate 0 counts as 25") << 0.0 << 100;
        // 100 ÷ 50 is 2 s, where the clip shows picture 50. The engine still calls it 100, the
        // frame it was asked for.
        QTest::newRow("50 fps") << 50.0 << 50;
    }
    void empty_table_seeks_by_time_and_numbers_on()
    {
        QFETCH(double, fps);
        QFETCH(int, picture);
        PlaybackEngine engine(_intra, {}, fps, 256, 144);
        engine.start();
        const int generation = engine.seek(100, true);
        for (int step = 0; step < 10; ++step) {
            const std::optional<PlaybackFrame> frame = next(engine);
            QVERIFY(frame);
            QCOMPARE(frame->generation, generation);
            // Without timestamps to look up, the index is counted on from the target, so index and
            // picture rise together but may start apart: 100 and 50 at the rate of 50.
            QCOMPARE(frame->index, 100 + step);
            QCOMPARE(clips::read_number(frame->image), picture + step);
        }
    }

    void end_of_stream()
    {
        const auto engine = started();
        const int generation = engine->seek(117, true);
        expect_consecutive(*engine, 117, 119, generation);
        // The decode ran out: playing on finds nothing, at once, and says so again.
        engine->play();
        QVERIFY(!next(*engine, QUIET));
        QVERIFY(engine->eof());
        // A seek makes frames flow again; the end before it no longer counts, even before the engine takes the seek.
        const int again = engine->seek(50);
        QVERIFY(!engine->eof());
        const std::optional<PlaybackFrame> frame = next(*engine);
        QVERIFY(frame);
        QCOMPARE(frame->generation, again);
        QCOMPARE(frame->index, 50);
        // A seek that does not play stops after its one frame, well short of the end.
        QVERIFY(!engine->eof());
        QCOMPARE(engine->play(), engine->generation());
        QCOMPARE(next(*engine)->index, 51);
    }

    void a_damaged_clip_plays_on_to_its_end()
    {
        const QString damaged = clips::damaged(_long_gop, path("hỏng giữa.mp4"), 0.3, 0.7, clips::Damage::FLIPPED);
        PlaybackEngine engine(damaged, media::probe_pts(damaged), 25.0, 256, 144);
        engine.start();
        engine.seek(0, true);
        std::int64_t last = -1;
        int delivered = 0;
        // Empties the queue without waiting. It has to run while the end is being waited for: a
        // full queue holds the engine back, and the end would never come.
        const auto take_all = [&] {
            for (auto frame = engine.take_frame(); frame; frame = engine.take_frame()) {
                last = frame->index;
                ++delivered;
            }
        };
        QVERIFY(wait_until([&] {
            take_all();
            return engine.eof();
        }));
        // Frames may have arrived between the last emptying and the moment the end was seen, so
        // the queue is emptied once more.
        take_all();
        QCOMPARE(last, 119);
        // The damage may cost some frames, but at least 101 of the 120 must come through, and the
        // last one among them.
        QVERIFY2(delivered > 100, qPrintable(QString::number(delivered)));
    }

    void full_queue_waits_without_losing_frames()
    {
        const auto engine = started();
        const int generation = engine->seek(0, true);
        std::this_thread::sleep_for(300ms);  // time to fill the queue
        // With the queue full the engine only naps: it burns next to no processor time.
        const std::clock_t before = std::clock();
        std::this_thread::sleep_for(500ms);
        const double busy = double(std::clock() - before) / CLOCKS_PER_SEC;
        QVERIFY2(busy < 0.15, qPrintable(QStringLiteral("%1 s of processor time while full").arg(busy)));
        // These are taken without waiting, so the queue must have been filled to its full size.
        // The frames after them must then follow without a gap.
        for (qint64 index = 0; index < qint64(PlaybackEngine::FRAME_QUEUE_SIZE); ++index) {
            const std::optional<PlaybackFrame> frame = engine->take_frame();
            QVERIFY(frame);
            QCOMPARE(frame->index, index);
        }
        expect_consecutive(*engine, PlaybackEngine::FRAME_QUEUE_SIZE, 119, generation);
    }

    void unopenable_file_ends_the_thread_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("failure");
        // Each expected text is only the start of the message, so what comes after it may vary.
        QTest::newRow("missing") << path("không có/clip.mp4") << "Error: Không tìm thấy file " + path("không có/clip.mp4");
        QTest::newRow("text named .mp4") << clips::text_file(path("notes.mp4"), "not a video\n") << "AvError: ";
        QTest::newRow("audio only") << clips::audio_only(path("tone.wav")) << "Error: File không có video stream.";
        QTest::newRow("cut short") << clips::truncated(_long_gop, path("half.mp4"), 0.5) << "AvError: ";
        // Opening a named pipe for reading normally blocks until a writer turns up. Here a failure
        // has to be reported within the waiting time instead.
        QTest::newRow("named pipe") << clips::fifo(path("ống.mp4")) << "Error: Không đọc được ";
    }
    void unopenable_file_ends_the_thread()
    {
        if (!QFileInfo::exists(QStringLiteral("/proc/self/task")))
            QSKIP("needs /proc to see the threads");
        QFETCH(QString, file);
        QFETCH(QString, failure);
        const int threads = thread_count();
        PlaybackEngine engine(file, {}, 25.0, 256, 144);
        engine.start();
        // Sent whether or not the engine has already failed; it must lead to no frame.
        engine.seek(0, true);
        // The file is opened on the engine's thread, so the failure shows up some time after start
        // returns.
        QVERIFY(wait_until([&] { return engine.failed(); }));
        QVERIFY2(engine.failure().startsWith(failure), qPrintable(engine.failure()));
        // The engine object is still alive and was not shut down: the thread has to end by itself
        // after the failure.
        QVERIFY(wait_until([&] { return thread_count() <= threads; }));
        QVERIFY(!engine.take_frame());
        // A failure is not reported as an end of the stream, so callers can tell the two apart.
        QVERIFY(!engine.eof());
        QVERIFY(!file_is_open(file));
    }

    void shutdown_ends_the_thread_and_closes_the_file_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("shutdown") << false;
        QTest::newRow("engine destroyed") << true;
    }
    void shutdown_ends_the_thread_and_closes_the_file()
    {
        if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
            QSKIP("needs /proc to see the threads and open files");
        QFETCH(bool, destroy);
        const int threads = thread_count();
        auto engine = started();
        engine->seek(0, true);
        // Waiting for a frame makes sure that the thread runs and the file is open; otherwise the
        // checks after shutdown could pass without anything having been closed.
        QVERIFY(next(*engine));
        QVERIFY(file_is_open(_long_gop));
        QVERIFY(thread_count() > threads);

        if (destroy)
            engine.reset();
        else
            engine->shutdown();
        // Both have to come true together and within 2 s, whether the engine was destroyed or only
        // shut down and still exists.
        QVERIFY(wait_until([&] { return !file_is_open(_long_gop) && thread_count() <= threads; }, 2s));
    }
};

// Sets up a core application without a GUI, so the tests run on a machine with no display.
QTEST_GUILESS_MAIN(TestPlayback)
#include "test_playback.moc"
