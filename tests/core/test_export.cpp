// The GIF export worker on generated clips whose frames carry their number.
#include "core/av/av.h"
#include "core/export/export_thread.h"
#include "core/av/media.h"
#include "support/clips.h"
#include "support/gif_reader.h"
#include "support/threads.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every signal of one run, in order.
struct Recorder {
    QStringList events;
    QList<int> progress;
    QString failure;

    // The lambdas keep `this`, so the recorder must live until the job has sent its last signal.
    // The three endings go into one list, so comparing it with a single entry also proves that no
    // second ending followed.
    explicit Recorder(ExportThread& job, std::function<void(int)> on_progress = {})
    {
        auto* sig = job.sig();
        QObject::connect(sig, &ExportSignals::progress, [this, on_progress](int percent) {
            // The percentage is stored before the callback runs, so a callback that cancels or
            // pauses still leaves the value that set it off in the list.
            progress << percent;
            if (on_progress)
                on_progress(percent);
        });
        QObject::connect(sig, &ExportSignals::done, [this](const QString&, qint64) { events << "done"; });
        QObject::connect(sig, &ExportSignals::failed, [this](const QString& message) {
            events << "failed";
            failure = message;
        });
        QObject::connect(sig, &ExportSignals::cancelled, [this] { events << "cancelled"; });
    }
};

// The encoder every test of a run uses, from the table of engines.
encoder::Engine engine = encoder::Engine::vellumo;

// Settings for a small, quick GIF of the clip's frames. The encoder comes from the global `engine`
// at the moment of the call, so init() must have set it for the current run.
encoder::Settings small(double fps, double speed = 1.0, bool reverse = false)
{
    encoder::Settings settings;
    settings.engine = engine;
    settings.fps = fps;
    settings.width = 128;
    settings.height = 72;
    settings.quality = 55;
    settings.speed = speed;
    settings.reverse = reverse;
    return settings;
}

QList<int> numbers_of(const gif_reader::Gif& gif)
{
    // Reads the number each GIF frame shows, so a skipped, doubled or misplaced frame turns up as
    // a wrong number in the list.
    QList<int> numbers;
    for (const QImage& frame : gif.frames)
        numbers << clips::read_number(frame);
    return numbers;
}

QByteArray contents(const QString& path)
{
    // An empty array stands both for an empty file and for one that cannot be opened.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Processor ticks used by the threads of this process other than the calling one.
long long ticks_of_the_others()
{
    // The calling thread is left out because it is the one measuring: its own polling would
    // otherwise count as work.
    long long ticks = 0;
    for (const threads::Thread& thread : threads::all())
        if (thread.tid != gettid())
            ticks += thread.ticks;
    return ticks;
}

char state_of(pid_t tid)
{
    // A thread that has ended is no longer listed and gives '?', which does not match the 'S' a
    // caller waits for.
    for (const threads::Thread& thread : threads::all())
        if (thread.tid == tid)
            return thread.state;
    return '?';
}

// Whether the export running on thread `runner` came to rest within a deadline: that thread asleep and every
// other thread of the process (the engine's, the decoder's) idle for a tenth of a second.
bool comes_to_rest(pid_t runner)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // Two sums taken 100 ms apart show whether anyone worked in between. The runner's sleep
        // alone would prove nothing, since it may also sleep while it waits for a busy engine
        // thread; one tick of difference is let through.
        const long long before = ticks_of_the_others();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (state_of(runner) == 'S' && ticks_of_the_others() - before <= 1)
            return true;
    }
    return false;
}

}  // namespace

// Runs ExportThread on clips whose pictures carry their frame number and reads the GIFs back to
// see which frames arrived, for how long each shows and what is left on disk. Most tests call
// run() directly, so the export works on the test's own thread and is over when the call returns;
// the tests about two exports use start() for a worker thread. The clip and the folder are shared
// by all tests, so each test picks its own output names.
class TestExport : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _clip;  // 100 frames at 25 fps, one key frame, B-frames

    QString out(const QString& name) const { return _dir.filePath(name); }

private slots:
    // Every test runs once with each encoder.
    void initTestCase_data()
    {
        QTest::addColumn<encoder::Engine>("engine");
        QTest::newRow("vellumo") << encoder::Engine::vellumo;
        QTest::newRow("ffmpeg") << encoder::Engine::ffmpeg;
    }

    void init()
    {
        // The macro declares a local variable also called `engine`, which covers the global one;
        // the assignment below therefore needs the `::`. It runs before each test, so small() and
        // the file names follow the current encoder.
        QFETCH_GLOBAL(encoder::Engine, engine);
        ::engine = engine;
    }

    void initTestCase()
    {
        av_log_set_level(AV_LOG_ERROR);  // palettegen reports every palette it builds
        QVERIFY(_dir.isValid());
        // The name has spaces and accented letters, so the exports of _clip also show that such a
        // path gets through. With one key frame, a stretch that starts later can only be reached
        // by decoding from frame 0.
        _clip = clips::numbered(out(QStringLiteral("nguồn có dấu cách.mp4")), clips::Spec::long_gop(100));
    }

    void exports_exactly_the_stretch_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QList<int>>("numbers");

        auto range = [](int first, int count, int step = 1) {
            QList<int> list;
            for (int i = 0; i < count; ++i)
                list << first + i * step;
            return list;
        };
        auto doubled = [](const QList<int>& list) {
            QList<int> twice;
            for (int n : list)
                twice << n << n;
            return twice;
        };
        auto reversed = [](QList<int> list) {
            std::reverse(list.begin(), list.end());
            return list;
        };
        // At 25 fps the stretch from 1 s to 3 s holds frames 25 to 74. Half the rate takes every
        // second one, 25, 27 and so on to 73, which makes 25 frames.
        QTest::newRow("rate halved") << 1.0 << 2.0 << 12.5 << 1.0 << false << range(25, 25, 2);
        QTest::newRow("from zero") << 0.0 << 1.0 << 25.0 << 1.0 << false << range(0, 25);
        // Moved half a frame (0.02 s) earlier, the stretch runs from 0.99 s to 2 s less 0.01. The
        // frames that begin in it are those from 1.00 s, number 25, to 1.96 s, number 49.
        QTest::newRow("half a frame early at both ends") << 1.01 << 1.0 << 25.0 << 1.0 << false << range(25, 25);
        QTest::newRow("reverse") << 1.0 << 1.0 << 25.0 << 1.0 << true << reversed(range(25, 25));
        // One second of film lasts two at half speed, so 50 GIF frames share 25 pictures and each
        // shows twice.
        QTest::newRow("half speed") << 1.0 << 1.0 << 25.0 << 0.5 << false << doubled(range(25, 25));
        QTest::newRow("reverse at half speed") << 1.0 << 1.0 << 25.0 << 0.5 << true << reversed(doubled(range(25, 25)));
        // A stretch that holds one source frame gives one GIF frame, whatever the rates.
        QTest::newRow("one frame, below the source rate") << 1.0 << 0.04 << 10.0 << 1.0 << false << range(25, 1);
        QTest::newRow("the shortest stretch") << 0.0 << 0.02 << 12.5 << 1.0 << false << range(0, 1);
        QTest::newRow("one frame at half speed") << 2.0 << 0.04 << 5.0 << 0.5 << false << range(50, 1);
        // Frame 99 shows from 3.96 s to the end at 4 s. The start falls inside it and the stretch
        // runs past the end, yet that one picture must come out.
        QTest::newRow("a start inside the last frame") << 3.99 << 0.02 << 5.0 << 1.0 << false << range(99, 1);
    }
    void exports_exactly_the_stretch()
    {
        QFETCH(double, start);
        QFETCH(double, duration);
        QFETCH(double, fps);
        QFETCH(double, speed);
        QFETCH(bool, reverse);
        QFETCH(QList<int>, numbers);

        // The row's name and the encoder's key both go into the file name, so a run cannot read a
        // GIF that another one left behind.
        const QString gif_path = out(QStringLiteral("stretch %1 %2.gif").arg(QTest::currentDataTag(), encoder::engine_key(engine)));
        ExportThread job(_clip, gif_path, start, duration, small(fps, speed, reverse));
        Recorder recorder(job);
        job.run();
        QCOMPARE(recorder.events, QStringList{"done"});
        // The count promised by the job has to agree with the list that the GIF itself is compared
        // with below.
        QCOMPARE(job.expected_frames(), numbers.size());

        const gif_reader::Gif gif = gif_reader::read(gif_path);
        QCOMPARE(numbers_of(gif), numbers);
        QCOMPARE(gif.frames.first().size(), QSize(128, 72));
        // A loop count of 0 means that the GIF repeats without end.
        QCOMPARE(gif.loop, 0);
        // The muxer gives the one frame of a still GIF a delay of its own; a still looks the same at any delay.
        const int interval = static_cast<int>(std::lround(100 / fps));
        // GIF delays count in hundredths of a second: 12.5 fps gives 8 and 25 fps gives 4, the
        // same for every frame.
        if (numbers.size() > 1)
            QCOMPARE(gif.durations_cs, QList<int>(numbers.size(), interval));

        QVERIFY(!recorder.progress.isEmpty());
        // Progress may repeat a value but not go back. Because sorting allows repeats, the count
        // below checks separately that 100 is told only once.
        QVERIFY(std::is_sorted(recorder.progress.begin(), recorder.progress.end()));
        QCOMPARE(recorder.progress.last(), 100);
        QCOMPARE(recorder.progress.count(100), 1);
    }

    // Before the stretch, pictures no other refers to are not decoded, unless one is still on screen at its
    // start: at 5 fps frame 5 (a B-frame between 4 and 8) shows from 1.0 s to 1.2 s.
    void a_stretch_inside_an_unreferenced_frame_shows_it()
    {
        clips::Spec slow = clips::Spec::long_gop(20);
        slow.rate = QStringLiteral("5");
        slow.codec << QStringLiteral("-x264-params") << QStringLiteral("b-adapt=0");  // always three B-frames
        const QString clip = clips::numbered(out(QStringLiteral("slow %1.mp4").arg(encoder::engine_key(engine))), slow);
        const QString gif_path = out(QStringLiteral("inside frame 5 %1.gif").arg(encoder::engine_key(engine)));
        // 1.15 s × 5 fps = 5.75, so the stretch begins three quarters into frame 5 and is over at
        // 1.17 s, before frame 6 starts at 1.2 s.
        ExportThread job(clip, gif_path, 1.15, 0.02, small(10));
        Recorder recorder(job);
        job.run();
        QCOMPARE(recorder.events, QStringList{"done"});
        QCOMPARE(numbers_of(gif_reader::read(gif_path)), QList<int>{5});
    }

    void graded_export_looks_like_the_preview()
    {
        grade::Grade look;
        look.exposure = -60;
        look.temp = 40;
        ExportThread job(_clip, out(QStringLiteral("graded.gif")), 1.0, 0.4, small(25), look);
        Recorder recorder(job);
        job.run();
        QCOMPARE(recorder.events, QStringList{"done"});

        const gif_reader::Gif gif = gif_reader::read(out(QStringLiteral("graded.gif")));
        QCOMPARE(gif.frames.size(), 10);
        // The GIF's first frame is the source's frame 25, as the stretch starts at 1 s and the
        // clip runs at 25 fps.
        const QImage source = media::frame_image(_clip, media::probe_pts(_clip), 25);
        const QImage preview = grade::render(source, look, 128, 72);
        QCOMPARE(gif.frames.first().size(), QSize(128, 72));
        // The two cannot be equal, since the GIF has a limited palette and dithering; a mean
        // difference below 3 leaves room for that.
        QVERIFY2(clips::mean_difference(gif.frames.first(), preview) < 3.0,
                 qPrintable(QString::number(clips::mean_difference(gif.frames.first(), preview))));
        const QImage ungraded = source.scaled(128, 72, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The counterpart of the check above: the grade changes the picture by far more than the
        // tolerance, so an export that ignored it could not pass.
        QVERIFY(clips::mean_difference(gif.frames.first(), ungraded) > 20.0);
    }

    void geometry_keeps_the_output_size()
    {
        grade::Grade look;
        look.rotate = 90;
        look.crop_l = 20;
        look.zoom = 150;
        // A quarter turn, a crop on one side and a zoom each change the shape of the picture, but
        // the GIF must keep the 128 × 72 of its settings. 0.2 s at 25 fps makes the 5 frames.
        ExportThread job(_clip, out(QStringLiteral("turned.gif")), 0.0, 0.2, small(25), look);
        Recorder recorder(job);
        job.run();
        QCOMPARE(recorder.events, QStringList{"done"});
        const gif_reader::Gif gif = gif_reader::read(out(QStringLiteral("turned.gif")));
        QCOMPARE(gif.frames.size(), 5);
        QCOMPARE(gif.frames.first().size(), QSize(128, 72));
    }

    void times_count_from_the_first_frame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("late");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QList<int>>("numbers");
        const QStringList ts{"-output_ts_offset", "11.4", "-f", "mpegts"};
        // The MP4 muxer delays a track that starts late with an empty edit.
        const QStringList edit_list{"-output_ts_offset", "1.5", "-f", "mp4"};
        // The start counts from the first picture, not from the file's own clock: 1 s means frame
        // 25 although its time stamp is near 12.4 s. Two seconds then run to frame 74, both ends
        // included.
        QTest::newRow("TS at 11.4 s, a stretch") << "muộn.ts" << ts << 1.0 << 2.0 << clips::frame_numbers(25, 74);
        QTest::newRow("TS at 11.4 s, from its start") << "muộn.ts" << ts << 0.0 << 1.0 << clips::frame_numbers(0, 24);
        QTest::newRow("MP4 edit list, a stretch")
            << "edit list.mp4" << edit_list << 1.0 << 2.0 << clips::frame_numbers(25, 74);
    }

    void times_count_from_the_first_frame()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, late);
        QFETCH(double, start);
        QFETCH(double, duration);
        QFETCH(QList<int>, numbers);
        // Key frames every half second, as camcorders and broadcasts have them.
        clips::Spec spec;
        spec.frames = 100;
        spec.codec << "-g" << "12";
        spec.extra = late;
        const QString clip = out(name);
        // Two rows share the same TS file and each row runs once per encoder, so a clip already
        // made is used again.
        if (!QFile::exists(clip))
            clips::numbered(clip, spec);
        // The 100 frames last 4 s. A duration that also counted the late start would be about 5.5
        // s for the MP4 and 15.4 s for the TS.
        QVERIFY(media::probe(clip).duration < 4.5);

        const QString gif_path = out(QStringLiteral("late %1.gif").arg(QTest::currentDataTag()));
        ExportThread job(clip, gif_path, start, duration, small(25));
        Recorder recorder(job);
        job.run();
        QVERIFY2(recorder.events == QStringList{"done"}, qPrintable(recorder.failure));
        QCOMPARE(numbers_of(gif_reader::read(gif_path)), numbers);
        // The view's frame N is the GIF's frame N.
        QCOMPARE(clips::read_number(media::frame_image(clip, media::probe_pts(clip), numbers.first(), 25)),
                 numbers.first());
    }

    void an_edit_list_that_skips_frames_counts_from_the_first_shown()
    {
        // Cut without re-encoding 1.4 s in: the track keeps the packets from the key frame before, and its
        // edit list skips the 35 frames before the cut.
        clips::Spec spec;
        spec.frames = 100;
        spec.codec << "-g" << "50";
        const QString whole = clips::numbered(out(QStringLiteral("cả đoạn.mp4")), spec);
        const QString clip = out(QStringLiteral("cắt 1,4 s.mp4"));
        QCOMPARE(clips::ffmpeg({"-ss", "1.4", "-i", whole, "-c", "copy", clip}), QString());

        const media::PtsTable pts = media::probe_pts(clip);
        // 1.4 s at 25 fps is 35 frames, so 65 of the 100 are left to show. The skipped packets are
        // still in the file but must not be counted.
        QCOMPARE(pts.size(), std::size_t(65));
        QCOMPARE(clips::read_number(media::frame_image(clip, pts, 0, 25)), 35);
        QCOMPARE(clips::read_number(media::frame_image(clip, pts, 25, 25)), 60);
        const QString gif_path = out(QStringLiteral("cắt.gif"));
        // One second into the cut clip is its frame 25, which is number 25 + 35 = 60 of the whole
        // one; 25 frames run to 84.
        ExportThread job(clip, gif_path, 1.0, 1.0, small(25));
        Recorder recorder(job);
        job.run();
        QVERIFY2(recorder.events == QStringList{"done"}, qPrintable(recorder.failure));
        QCOMPARE(numbers_of(gif_reader::read(gif_path)), clips::frame_numbers(60, 84));
    }

    void exports_past_damage_data()
    {
        QTest::addColumn<QString>("source");
        // H.264 may conceal flipped bytes without reporting them, depending on its threads.
        QTest::addColumn<bool>("reported");
        using clips::Damage;
        clips::Spec mpeg2 = clips::Spec::long_gop(100);
        mpeg2.codec = QStringList{"-c:v", "mpeg2video", "-g", "100"};
        const QString mxf = clips::numbered(out("nguồn.mxf"), mpeg2);
        const QString mkv = clips::numbered(out("nguồn.mkv"), clips::Spec::long_gop(100));
        QTest::newRow("mp4, bytes zeroed") << clips::damaged(_clip, out("zeroed.mp4"), 0.45, 0.47, Damage::ZEROED)
                                             << true;
        QTest::newRow("mp4, bytes flipped") << clips::damaged(_clip, out("flipped.mp4"), 0.3, 0.7, Damage::FLIPPED)
                                             << false;
        QTest::newRow("mkv, bytes flipped") << clips::damaged(mkv, out("flipped.mkv"), 0.3, 0.7, Damage::FLIPPED)
                                             << false;
        QTest::newRow("mxf, bytes zeroed") << clips::damaged(mxf, out("zeroed.mxf"), 0.45, 0.47, Damage::ZEROED)
                                             << true;
        QTest::newRow("mxf, bytes flipped") << clips::damaged(mxf, out("flipped.mxf"), 0.3, 0.7, Damage::FLIPPED)
                                             << true;
    }
    void exports_past_damage()
    {
        QFETCH(QString, source);
        QFETCH(bool, reported);
        const QString gif_path = out(QStringLiteral("past damage %1.gif").arg(QTest::currentDataTag()));
        // 2 s at 10 fps must give 20 frames of 10 hundredths each, however many source pictures
        // are damaged.
        ExportThread job(source, gif_path, 1.0, 2.0, small(10));
        Recorder recorder(job);
        job.run();
        QVERIFY2(recorder.events == QStringList{"done"}, qPrintable(recorder.failure));
        // The check goes one way only: where damage may pass unreported, the count can be zero or
        // more.
        if (reported)
            QVERIFY(job.frames_damaged() > 0);
        // The picture before a damaged one stands in for it: the GIF keeps its length and its timing.
        const gif_reader::Gif gif = gif_reader::read(gif_path);
        QCOMPARE(gif.frames.size(), job.expected_frames());
        QCOMPARE(gif.durations_cs, QList<int>(gif.frames.size(), 10));
    }

    void a_stream_that_cannot_seek_exports_from_its_start_data()
    {
        QTest::addColumn<QStringList>("extra");
        // No index and no time stamps.
        QTest::newRow("raw") << QStringList{"-f", "h264"};
        // Damaged timing, as a fuzzer found it: every frame claims to last about 7.8 days, which the rate
        // filter once filled with copies of the last frame until memory ran out.
        QTest::newRow("frames that claim days") << QStringList{"-bsf:v", "h264_metadata=tick_rate=1/16777216", "-f", "h264"};
    }
    void a_stream_that_cannot_seek_exports_from_its_start()
    {
        QFETCH(QStringList, extra);
        clips::Spec raw = clips::Spec::long_gop(60);
        raw.extra = extra;
        const QString source = clips::numbered(out(QStringLiteral("thô %1.h264").arg(QTest::currentDataTag())), raw);
        const QString gif_path = out(QStringLiteral("thô %1.gif").arg(QTest::currentDataTag()));
        // Frames 25 to 34 are the right answer only if the pictures are counted from the start of
        // the stream, since it offers no usable times to seek by.
        ExportThread job(source, gif_path, 1.0, 0.4, small(25));
        Recorder recorder(job);
        job.run();
        QVERIFY2(recorder.events == QStringList{"done"}, qPrintable(recorder.failure));
        QCOMPARE(numbers_of(gif_reader::read(gif_path)), clips::frame_numbers(25, 34));
    }

    void a_stretch_all_damaged_fails_saying_so()
    {
        // The sample table at the end stays whole: every packet is read, none decodes.
        const QString ruined = clips::damaged(_clip, out("ruined.mp4"), 0.2, 0.7, clips::Damage::ZEROED);
        ExportThread job(ruined, out("ruined.gif"), 1.4, 0.6, small(10));
        Recorder recorder(job);
        job.run();
        QCOMPARE(recorder.events, QStringList{"failed"});
        // Only the beginning is compared, because the text goes on after the colon with details
        // that are not fixed here.
        QVERIFY2(recorder.failure.startsWith("Error: Đoạn đã chọn không có frame nào giải mã được: "),
                 qPrintable(recorder.failure));
        QVERIFY(!QFileInfo::exists(out("ruined.gif")));
    }

    void cancel_leaves_nothing_data()
    {
        QTest::addColumn<int>("at_progress");
        QTest::addColumn<bool>("graded");
        QTest::addColumn<bool>("reverse");
        // The number is the percentage from which the callback cancels. At 0 the very first
        // progress signal does it; at 99 the frames are in, but the file has not yet been put in
        // place.
        QTest::newRow("while decoding") << 0 << false << false;
        QTest::newRow("while decoding, graded") << 0 << true << false;
        QTest::newRow("while building the palette") << 10 << false << false;
        QTest::newRow("after the last frame") << 99 << false << false;
        QTest::newRow("reversed, while decoding") << 0 << false << true;
        QTest::newRow("reversed, while writing from the end") << 40 << false << true;
    }
    void cancel_leaves_nothing()
    {
        QFETCH(int, at_progress);
        QFETCH(bool, graded);
        QFETCH(bool, reverse);
        // A folder of its own, so that the listing at the end can hold nothing from other tests.
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("kept.gif"));
        clips::text_file(target, "the user's earlier file");

        grade::Grade look;
        look.saturation = 30;
        ExportThread job(_clip, target, 0.0, 2.0, small(25, 1.0, reverse), graded ? std::optional(look) : std::nullopt);
        int last_seen = -1;
        Recorder recorder(job, [&](int percent) {
            last_seen = percent;
            // Cancels from inside the progress signal, on the thread that runs the export. Each
            // later signal cancels again, so repeated calls have to be harmless.
            if (percent >= at_progress)
                job.cancel();
        });
        job.run();
        QCOMPARE(recorder.events, QStringList{"cancelled"});
        // Shows that the cancel really came from the callback at the wanted stage; a job that
        // ended earlier for another reason would not get this far.
        QVERIFY(last_seen >= at_progress);
        QVERIFY(!recorder.progress.contains(100));
        // The earlier file must survive byte for byte, so the export may touch the target only
        // once it has succeeded.
        QCOMPARE(contents(target), QByteArray("the user's earlier file"));
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // would also be found.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.gif"});
    }

    // A pause holds the export where it is with all its threads asleep; resumed, it goes on to the very file it
    // would have made, and cancelled, it leaves nothing, as a cancel while it runs does.
    void a_paused_export_rests_then_goes_on_or_stops_data()
    {
        QTest::addColumn<int>("at_progress");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("cancel");
        for (const bool cancel : {false, true}) {
            const char* then = cancel ? "then cancelled" : "then resumed";
            QTest::addRow("while decoding, %s", then) << 0 << false << cancel;
            QTest::addRow("while writing, %s", then) << 40 << false << cancel;
            QTest::addRow("reversed, while writing from the end, %s", then) << 40 << true << cancel;
        }
    }
    void a_paused_export_rests_then_goes_on_or_stops()
    {
        QFETCH(int, at_progress);
        QFETCH(bool, reverse);
        QFETCH(bool, cancel);
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("kept.gif"));
        clips::text_file(target, "the user's earlier file");

        ExportThread job(_clip, target, 0.0, 2.0, small(25, 1.0, reverse));
        // run() is called on this thread below, so this is the thread that has to fall asleep
        // during the pause.
        const pid_t runner = gettid();
        std::atomic<bool> rested{false};
        std::atomic<bool> ran{false};
        std::thread other;
        // Run here, the export tells its progress on this thread: the pause holds it at its next frame, and
        // another thread lets it go once it came to rest.
        Recorder recorder(job, [&](int percent) {
            // Once the helper thread exists, later progress is ignored: the job is paused a single
            // time, and assigning to a std::thread that is still joinable would end the program.
            if (percent < at_progress || other.joinable())
                return;
            job.pause();
            other = std::thread([&] {
                // A finished export leaves the process just as quiet as a paused one. `ran` tells
                // them apart: it turns true as soon as run() has returned.
                rested = comes_to_rest(runner) && !ran;
                cancel ? job.cancel() : job.resume();
            });
        });
        job.run();
        ran = true;
        // Joined before `rested` is read, since the helper sets it; the helper also uses the job,
        // which must still exist then.
        other.join();
        QVERIFY(rested);  // and still running
        if (cancel) {
            QCOMPARE(recorder.events, QStringList{"cancelled"});
            QCOMPARE(contents(target), QByteArray("the user's earlier file"));
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.gif"});
            return;
        }
        QCOMPARE(recorder.events, QStringList{"done"});
        QVERIFY(std::is_sorted(recorder.progress.begin(), recorder.progress.end()));  // on from where it was
        const QString plain = folder.filePath(QStringLiteral("never paused.gif"));
        ExportThread(_clip, plain, 0.0, 2.0, small(25, 1.0, reverse)).run();
        // Compared byte for byte with an export of the same settings that was never paused, so a
        // frame lost, repeated or timed differently around the pause would show.
        QCOMPARE(contents(target), contents(plain));
    }

    void new_export_survives_a_cancelled_one_to_the_same_path()
    {
        const QString target = out(QStringLiteral("same path.gif"));
        auto old_job = std::make_shared<ExportThread>(_clip, target, 0.0, 3.0, small(12.5));
        QSignalSpy old_cancelled(old_job->sig(), &ExportSignals::cancelled);
        old_job->start();
        old_job->cancel();

        ExportThread new_job(_clip, target, 0.0, 1.0, small(25));
        Recorder recorder(new_job);
        // Runs while the cancelled job may still be stopping on its worker. Whatever that one
        // clears away must not be the new job's file, although both were given the same target.
        new_job.run();
        QCOMPARE(recorder.events, QStringList{"done"});
        // The spy counts on the worker's thread: the signal may have come before the wait.
        QVERIFY(old_cancelled.count() == 1 || old_cancelled.wait(20000));

        // 1 s at 25 fps gives 25 frames, while the old job's 3 s at 12.5 fps would give about 38,
        // so the count also tells whose file is there.
        QCOMPARE(gif_reader::read(target).frames.size(), 25);
    }

    void a_cut_loose_export_says_nothing_more_data()
    {
        QTest::addColumn<bool>("disconnect");
        QTest::newRow("disconnected") << true;
        QTest::newRow("carrier cut") << false;
    }
    void a_cut_loose_export_says_nothing_more()
    {
        QFETCH(bool, disconnect);
        auto old_job = std::make_shared<ExportThread>(_clip, out("cut loose.gif"), 0.0, 0.4, small(25));
        Recorder old_recorder(*old_job);
        old_job->start();
        // Without running the event loop, so that every signal of the old run is still queued.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waits for the file itself and not for a signal, because waiting for a signal would run
        // the event loop and deliver what has to stay queued.
        while (!QFileInfo::exists(out("cut loose.gif")) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QVERIFY(QFileInfo::exists(out("cut loose.gif")));
        old_job->cancel();
        // Two ways to silence a job that has already finished: removing every connection of its
        // signal object, or calling cut() on that object. Both must also stop what was sent but
        // not yet delivered.
        if (disconnect)
            QObject::disconnect(old_job->sig(), nullptr, nullptr, nullptr);
        else
            old_job->sig()->cut();

        auto new_job = std::make_shared<ExportThread>(_clip, out("next.gif"), 0.0, 0.4, small(25));
        Recorder recorder(*new_job);
        QSignalSpy done(new_job->sig(), &ExportSignals::done);
        new_job->start();
        // This wait runs the event loop, so anything still queued from the old job would arrive
        // now. Only after it do the empty lists below prove something.
        QVERIFY(done.wait(30000));
        QCOMPARE(recorder.events, QStringList{"done"});
        QCOMPARE(recorder.progress.count(100), 1);
        QVERIFY(old_recorder.events.isEmpty());
        QVERIFY(old_recorder.progress.isEmpty());
    }

    void failures_are_reported_and_lose_nothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing source") << out("nowhere.mp4") << out("f1.gif") << "Error: Không tìm thấy file " + out("nowhere.mp4");
        QTest::newRow("unreadable source") << clips::text_file(out("text.mp4"), "not a video") << out("f2.gif")
                                           << "AvError: Invalid data found when processing input";
        // The rest of this message and of the next comes from the failure itself, so only the
        // prefix is fixed.
        QTest::newRow("folder does not exist") << _clip << out("no such folder/x.gif") << "Error: ";
        // text.mp4 is written by the row for the unreadable source, so that row has to stay above
        // this one.
        QTest::newRow("folder is a file") << _clip << out("text.mp4/x.gif") << "Error: ";
        QTest::newRow("stretch past the end") << _clip << out("f3.gif") << "Error: Đoạn đã chọn không có frame nào.";
    }
    void failures_are_reported_and_lose_nothing()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, message);
        const bool past_end = QByteArray(QTest::currentDataTag()) == "stretch past the end";
        // 30 s lies far beyond the 4 s clip, so the source opens normally and the stretch is what
        // turns out empty.
        ExportThread job(source, target, past_end ? 30.0 : 0.0, 1.0, small(25));
        Recorder recorder(job);
        job.run();
        QCOMPARE(recorder.events, QStringList{"failed"});
        QVERIFY2(recorder.failure.startsWith(message), qPrintable(recorder.failure));
        QVERIFY(!recorder.progress.contains(100));
        QVERIFY(!QFileInfo::exists(target));
    }

    void refuses_destinations_it_would_destroy_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        const QString same = QStringLiteral("Error: Không ghi được %1: đây chính là file nguồn, ghi GIF vào sẽ mất video.");
        const QString odd = QStringLiteral("Error: Không ghi được %1: ở đó đã có một thứ không phải là file thường.");
        QTest::newRow("the source itself") << _clip << _clip << same.arg(_clip);
        // The folder has to exist, or the path through it and back by `..` would not lead to the
        // source.
        QVERIFY(QDir().mkpath(out("thư mục")));
        const QString roundabout = out("thư mục/../") + QFileInfo(_clip).fileName();
        QTest::newRow("the source by another spelling") << _clip << roundabout << same.arg(roundabout);
        const QString link = out("liên kết.gif");
        QVERIFY(QFile::link(_clip, link));
        QTest::newRow("a symbolic link to the source") << _clip << link << same.arg(link);
        const QString hard = out("hard link.gif");
        // A hard link is a second name for the same file, so no comparison of paths, even resolved
        // ones, can tell that it is the source.
        QCOMPARE(::link(QFile::encodeName(_clip).constData(), QFile::encodeName(hard).constData()), 0);
        QTest::newRow("a hard link of the source") << _clip << hard << same.arg(hard);

        // The window takes GIFs as sources too.
        const QString gif = out("nguồn.gif");
        ExportThread make(_clip, gif, 0.0, 0.2, small(25));
        make.run();
        QTest::newRow("a GIF source onto itself") << gif << gif << same.arg(gif);

        const QString pipe = clips::fifo(out("ống.gif"));
        // Neither this nor the device below is a regular file. Opening a pipe to write would also
        // wait for a reader, and none comes here.
        QTest::newRow("a named pipe") << _clip << pipe << odd.arg(pipe);
        QTest::newRow("a device") << _clip << "/dev/null" << odd.arg("/dev/null");
    }
    void refuses_destinations_it_would_destroy()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, message);
        const QByteArray before = contents(source);
        // stat() follows a symbolic link, so for that row it describes the source behind it.
        struct stat was {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &was), 0);

        ExportThread job(source, target, 0.0, 0.2, small(25));
        Recorder recorder(job);
        job.run();
        QCOMPARE(recorder.events, QStringList{"failed"});
        // The whole message is compared, not just its start, so it must name the target as the
        // caller spelled it.
        QCOMPARE(recorder.failure, message);
        QCOMPARE(contents(source), before);
        struct stat now {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &now), 0);
        // The same inode means that the target was not replaced by a new file of the same name,
        // and the same mode that a pipe or device is still one.
        QCOMPARE(now.st_ino, was.st_ino);
        QCOMPARE(now.st_mode, was.st_mode);
    }

    void short_durations_and_expected_frames_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("fps");
        QTest::addColumn<qint64>("frames");
        QTest::newRow("below the minimum") << 0.001 << 1.0 << 25.0 << qint64(1);   // 0.02 s × 25
        // Frames at 0, 4 and 8 cs: the last shows for what is left, at least 2 cs, or goes.
        QTest::newRow("a last slot of 2 cs stays") << 0.1 << 1.0 << 25.0 << qint64(3);
        // Frames start at 0, 4 and 8 hundredths, which leaves the third only 1 of the 9; it is
        // dropped and 2 remain.
        QTest::newRow("a last slot of 1 cs goes") << 0.09 << 1.0 << 25.0 << qint64(2);
        // The speed is raised to 0.05, so 1 s lasts 20 s and gives 200 frames at 10 fps; 0.01
        // would have given 1000.
        QTest::newRow("tiny speed is limited") << 1.0 << 0.01 << 10.0 << qint64(200);
        // 2 s at double speed last 1 s. Twelve frames of 8 hundredths fill 96, and the 4 left over
        // are enough for a thirteenth.
        QTest::newRow("double speed") << 2.0 << 2.0 << 12.5 << qint64(13);         // 12.5 slots begun
        // 50 fps means 2 hundredths per frame, the shortest delay used here, so a rate of 60
        // cannot give more than 50 frames in a second.
        QTest::newRow("above 50 fps plays at 50") << 1.0 << 1.0 << 60.0 << qint64(50);
    }
    void short_durations_and_expected_frames()
    {
        QFETCH(double, duration);
        QFETCH(double, speed);
        QFETCH(double, fps);
        // The job is never run: the count has to be known from the clip, the stretch and the
        // settings alone.
        const ExportThread job(_clip, out("unused.gif"), 0.0, duration, small(fps, speed));
        QTEST(qint64(job.expected_frames()), "frames");
    }
};

// Creates an application object without a window system; the event loop is needed for the signal
// spies that wait.
QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"
