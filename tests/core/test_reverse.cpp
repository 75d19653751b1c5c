// The reverse playback cache: its budget plan, and builds from numbered clips whose pictures say which
// frame they are, read while the cache is still being built.
#include "core/av/media.h"
#include "core/preview/reverse.h"
#include "support/clips.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

namespace {

// Limit in milliseconds for one wait on a signal or on a build to stop, not for a whole test.
constexpr int WAIT_MS = 20000;  // a build that has not ended by then never ends

// The numbers the held pictures carry, slot by slot.
QList<int> numbers_held(const ReverseCache& cache)
{
    // The bound reads count() again on every turn, so a call made during a build would also take
    // in slots added meanwhile. The tests here call it after ready, when the number is settled.
    QList<int> numbers;
    for (std::int64_t slot = 0; slot < cache.count(); ++slot)
        numbers << clips::read_number(cache.frames(slot));
    return numbers;
}

}  // namespace

// Each build test makes a cache, attaches signal spies, starts it and lets the event loop run
// until ready or failed arrives. The held pictures are then read back by slot and compared with
// the frame numbers drawn in them, so a picture in the wrong slot shows up as a wrong number. The
// plan tests need no decoding and start nothing. The clips and the frame table made in
// initTestCase are shared and only read afterwards; tests that need longer clips make their own.
class TestReverse : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _long_gop;  // 120 frames of 256×144, one key frame, B-frames; spaces and non-ASCII in the name
    // The frame times of _long_gop, valid for that clip alone. Tests on another clip probe their
    // own table or pass an empty one.
    media::PtsTable _pts;
    QString _intra;     // 100 MJPEG frames, every one a key frame

    // The names hold Vietnamese letters as UTF-8 bytes, hence fromUtf8.
    QString path(const char* name) const { return _dir.filePath(QString::fromUtf8(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _long_gop = clips::numbered(path("đảo ngược một.mp4"), clips::Spec::long_gop(120));
        _pts = media::probe_pts(_long_gop);
        // The expected numbers run up to 119, so a clip of any other length would make the later
        // comparisons meaningless.
        QCOMPARE(_pts.size(), size_t(120));
        _intra = clips::numbered(path("intra.mkv"), clips::Spec::intra(100));
    }

    // The expected values fit a budget of 350 MiB (367,001,600 bytes) at three bytes a pixel, with
    // both sides cut to three quarters, rounded down to even, until the frames fit. For 300 frames
    // of 1080p: 1440×810, then 1080×606 (about 589 MB), then 810×454 (about 331 MB), which fits.
    void plan_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<int>("plan_width");
        QTest::addColumn<int>("plan_height");
        QTest::addColumn<qint64>("keep");

        QTest::newRow("1080p, 300 frames") << 1920 << 1080 << qint64(300) << 810 << 454 << qint64(300);
        QTest::newRow("1080p, 100 frames") << 1920 << 1080 << qint64(100) << 1440 << 810 << qint64(100);
        // At 340×190 a picture takes 193,800 bytes, so 1893 of them fit and 1894 do not. The width
        // goes no lower, and the number kept gives way instead.
        QTest::newRow("1080p, 3000 frames: only the end fits")
            << 1920 << 1080 << qint64(3000) << 340 << 190 << qint64(1893);
        QTest::newRow("960×540, 250 frames") << 960 << 540 << qint64(250) << 720 << 404 << qint64(250);
        QTest::newRow("one frame keeps the full size") << 1920 << 1080 << qint64(1) << 1920 << 1080 << qint64(1);
        QTest::newRow("odd sides round down to even") << 1279 << 719 << qint64(1) << 1278 << 718 << qint64(1);
        // A picture takes 2,160,000 bytes, so 169 fit in the same budget.
        QTest::newRow("narrow pictures never shrink") << 360 << 2000 << qint64(1000) << 360 << 2000 << qint64(169);
        // A size of zero still gives a picture of 2×2, the smallest even size, and all frames are
        // kept.
        QTest::newRow("no size") << 0 << 0 << qint64(5) << 2 << 2 << qint64(5);
    }

    void plan()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qint64, frames);
        QFETCH(int, plan_width);
        QFETCH(int, plan_height);
        QFETCH(qint64, keep);
        const ReverseCache::Plan plan = ReverseCache::plan(width, height, frames);
        QCOMPARE(plan.width, plan_width);
        QCOMPARE(plan.height, plan_height);
        QCOMPARE(plan.keep, keep);
    }

    void dropped_at_the_start_of_a_long_range()
    {
        // Frames 0 to 2999 are 3000, of which the plan keeps 1893, so the first one held is 3000 -
        // 1893 = 1107. All of this is known from the constructor, before start() and with no frame
        // decoded.
        const ReverseCache cache(_long_gop, {}, 25.0, 0, 2999, 1920, 1080);
        QCOMPARE(cache.width(), 340);
        QCOMPARE(cache.height(), 190);
        QCOMPARE(cache.first(), qint64(1107));
        QCOMPARE(cache.last(), qint64(2999));
        QCOMPARE(cache.dropped(), qint64(1107));
        QCOMPARE(cache.count(), qint64(0));
        QVERIFY(!cache.running());
    }

    void builds_exactly_the_range_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<QList<qint64>>("progress");

        // A report comes after every fifth picture and once more when the whole range is held: 41
        // frames give 5 to 40 and then 41.
        QTest::newRow("middle of a long group of pictures")
            << qint64(30) << qint64(70) << clips::frame_numbers(30, 70)
            << QList<qint64>{5, 10, 15, 20, 25, 30, 35, 40, 41};
        QTest::newRow("one frame") << qint64(60) << qint64(60) << QList<int>{60} << QList<qint64>{1};
        QTest::newRow("from the first frame") << qint64(0) << qint64(6) << clips::frame_numbers(0, 6) << QList<qint64>{5, 7};
        // Only 108 to 119 exist, 12 of the 43 asked for. The build still ends with ready, but the
        // closing report is absent because the full number is never reached.
        QTest::newRow("past the end: the file ends early")
            << qint64(108) << qint64(150) << clips::frame_numbers(108, 119) << QList<qint64>{5, 10};
    }

    void builds_exactly_the_range()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(QList<int>, held);
        QFETCH(QList<qint64>, progress);

        ReverseCache cache(_long_gop, _pts, 25.0, first, last, 256, 144);
        // The spies are attached before start(), or early signals could go unrecorded.
        QSignalSpy ready(cache.sig(), &ReverseSignals::ready);
        QSignalSpy failed(cache.sig(), &ReverseSignals::failed);
        QSignalSpy reported(cache.sig(), &ReverseSignals::progress);
        cache.start();
        QVERIFY(cache.running());
        QVERIFY(ready.wait(WAIT_MS));

        QCOMPARE(ready.count(), 1);
        // ready carries the number of pictures held, which is smaller than the range when the file
        // ends early.
        QCOMPARE(ready.first().first().toLongLong(), qint64(held.size()));
        QCOMPARE(failed.count(), 0);
        QVERIFY(!cache.running());
        QCOMPARE(numbers_held(cache), held);
        QCOMPARE(cache.frames(0).size(), QSize(256, 144));
        QCOMPARE(cache.frames(0).format(), QImage::Format_RGB888);
        QList<qint64> done;
        for (const QList<QVariant>& args : reported) {
            done << args.at(0).toLongLong();
            // The total stays the length of the range asked for, 43 in the row past the end, even
            // though only 12 pictures come.
            QCOMPARE(args.at(1).toLongLong(), last - first + 1);
        }
        QCOMPARE(done, progress);
    }

    void slots_and_frames_clamp_to_what_is_held()
    {
        ReverseCache cache(_long_gop, _pts, 25.0, 40, 49, 256, 144);
        QCOMPARE(cache.index_of(45), qint64(0));  // nothing held yet
        QSignalSpy ready(cache.sig(), &ReverseSignals::ready);
        cache.start();
        QVERIFY(ready.wait(WAIT_MS));

        QCOMPARE(cache.count(), qint64(10));
        // Slots run forwards in time from the first frame, so frame 45 is in slot 45 - 40 = 5.
        // Frames outside the range go to the nearest end, slot 0 or 9.
        QCOMPARE(cache.index_of(45), qint64(5));
        QCOMPARE(cache.index_of(12), qint64(0));
        QCOMPARE(cache.index_of(80), qint64(9));
        QCOMPARE(cache.frame_at(3), qint64(43));
        QCOMPARE(cache.frame_at(-2), qint64(40));
        QCOMPARE(cache.frame_at(50), qint64(49));
        // Unlike index_of() and frame_at(), frames() does not clamp: a slot outside what is held
        // gives a null image.
        QVERIFY(cache.frames(-1).isNull());
        QVERIFY(cache.frames(10).isNull());
    }

    void pictures_come_at_the_planned_size()
    {
        // Twenty pictures this small fit the budget, so the size changes only by rounding 131×75
        // down to even sides.
        ReverseCache cache(_long_gop, _pts, 25.0, 100, 119, 131, 75);
        QCOMPARE(QSize(cache.width(), cache.height()), QSize(130, 74));
        QSignalSpy ready(cache.sig(), &ReverseSignals::ready);
        cache.start();
        QVERIFY(ready.wait(WAIT_MS));
        QCOMPARE(cache.frames(0).size(), QSize(130, 74));
        QCOMPARE(numbers_held(cache), clips::frame_numbers(100, 119));
    }

    void frames_without_a_table_are_numbered_on_from_first()
    {
        // Every frame of the intra clip is a key frame, so the seek by time lands on frame 40 itself.
        ReverseCache cache(_intra, {}, 25.0, 40, 49, 256, 144);
        QSignalSpy ready(cache.sig(), &ReverseSignals::ready);
        cache.start();
        QVERIFY(ready.wait(WAIT_MS));
        QCOMPARE(ready.first().first().toLongLong(), qint64(10));
        QCOMPARE(numbers_held(cache), clips::frame_numbers(40, 49));
        // With no table the numbers are counted on from the first frame asked for, so slot 9 is 40
        // + 9.
        QCOMPARE(cache.frame_at(9), qint64(49));
    }

    void reads_while_it_builds()
    {
        // A reader on another thread and one on this thread look at every slot as soon as it is counted.
        const QString clip = clips::numbered(path("reader.mp4"), clips::Spec::long_gop(400));
        const media::PtsTable pts = media::probe_pts(clip);
        ReverseCache cache(clip, pts, 25.0, 0, 399, 256, 144);
        QSignalSpy ready(cache.sig(), &ReverseSignals::ready);

        // Both threads may set this flag, so it is atomic. A QVERIFY inside the lambda would only
        // return from the lambda, so the verdict is left to the end of the test.
        std::atomic<bool> wrong{false};
        std::atomic<bool> done{false};
        // Each caller keeps its own `seen`, so a call takes up where that thread's last one
        // stopped and reads only slots counted since.
        auto check_every_slot = [&cache, &wrong](std::int64_t& seen) {
            for (const std::int64_t held = cache.count(); seen < held; ++seen) {
                if (clips::read_number(cache.frames(seen)) != int(seen))
                    wrong = true;
            }
        };
        std::thread reader([&] {
            std::int64_t seen = 0;
            while (!done)
                check_every_slot(seen);
            // One more pass after the flag, for slots counted between the last look and the end of
            // the build.
            check_every_slot(seen);
        });
        cache.start();
        std::int64_t seen = 0;
        int partial_reads = 0;
        while (cache.running()) {
            const std::int64_t before = seen;
            check_every_slot(seen);
            // Counts rounds that found new pictures while some of the 400 were still to be read.
            partial_reads += seen > before && seen < 400 ? 1 : 0;
        }
        // The reader is joined before the first check: a failing QVERIFY returns at once, and
        // destroying a thread that is still joinable ends the program.
        done = true;
        reader.join();

        // wait() needs a signal that arrives during the call. The loop above handled no events, so
        // ready is still due here although the build has ended.
        QVERIFY(ready.wait(WAIT_MS));
        QVERIFY(partial_reads > 0);  // the reads did overlap the build
        QVERIFY(!wrong);
        QCOMPARE(cache.count(), qint64(400));
    }

    void cancelling_emits_nothing_more()
    {
        const QString clip = clips::numbered(path("cancel.mp4"), clips::Spec::long_gop(400));
        ReverseCache cache(clip, media::probe_pts(clip), 25.0, 0, 399, 512, 288);
        QSignalSpy ready(cache.sig(), &ReverseSignals::ready);
        QSignalSpy failed(cache.sig(), &ReverseSignals::failed);
        QSignalSpy reported(cache.sig(), &ReverseSignals::progress);
        cache.start();
        // Waiting without handling events: progress reports are on their way when the cancel comes, and
        // none of them may arrive.
        while (cache.count() < 10 && cache.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cache.cancel();
        // This polls while handling events, so a report still queued from before the cancel would
        // be delivered here and counted below.
        QTRY_VERIFY_WITH_TIMEOUT(!cache.running(), WAIT_MS);
        QTest::qWait(200);

        // Fewer than 400 shows that the cancel cut the build short.
        QVERIFY(cache.count() < 400);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(reported.count(), 0);
    }

    void bad_files_fail_with_a_text_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << path("không có.mp4") << "Error: Không tìm thấy file " + path("không có.mp4");
        QTest::newRow("not a video") << clips::text_file(path("notes.mp4"), "chỉ là chữ\n") << "AvError: ";
        // The whole text is given here and for the missing file; the row between them fixes only
        // the prefix.
        QTest::newRow("no video stream") << clips::audio_only(path("tone.m4a")) << "Error: File không có video stream.";
    }

    void bad_files_fail_with_a_text()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        ReverseCache cache(file, {}, 25.0, 0, 9, 256, 144);
        QSignalSpy ready(cache.sig(), &ReverseSignals::ready);
        QSignalSpy failed(cache.sig(), &ReverseSignals::failed);
        cache.start();
        QVERIFY(failed.wait(WAIT_MS));
        QVERIFY2(failed.first().first().toString().startsWith(kind), qPrintable(failed.first().first().toString()));
        QCOMPARE(ready.count(), 0);
        // A failed build leaves nothing held, and ready never accompanies failed.
        QCOMPARE(cache.count(), qint64(0));
    }
};

// The spies need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestReverse)
#include "test_reverse.moc"
