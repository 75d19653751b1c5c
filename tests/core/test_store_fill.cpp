// Pictures decoded once for several GIFs of one stretch: each GIF made from them, at any quality, is byte for byte
// the plain export of its job; they serve exactly the jobs whose pictures are theirs; and they stop once nobody
// holds them.
#include "core/export/export_thread.h"
#include "core/export/store_fill.h"
#include "support/clips.h"
#include "support/export_runs.h"

#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavutil/log.h>
}

// Each test builds an ExportJob with job(), starts a StoreFill on it and checks one promise of
// that fill. Exports read from it must match plain exports byte for byte, serves() must tell which
// jobs may share it, and dropping the last pointer must end it. The future from filled() tells how
// the decoding ended: get() returns after a full run and throws after a stopped one.
class TestStoreFill : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _clip;

    QString out(const QString& name) const { return _dir.filePath(name); }

    // The stretch begins 10 frames into the clip, not at its first frame, and lasts about 30
    // frames at 25 fps.
    ExportJob job(QSize size, int quality) const
    {
        ExportJob job;
        job.source = _clip;
        job.start = 0.4;
        job.duration = 1.2;
        job.settings.engine = encoder::Engine::vellumo;
        job.settings.width = size.width();
        job.settings.height = size.height();
        job.settings.fps = 25;
        job.settings.quality = quality;
        return job;
    }

private slots:
    void initTestCase()
    {
        av_log_set_level(AV_LOG_ERROR);
        QVERIFY(_dir.isValid());
        _clip = out(QStringLiteral("chi tiết.mp4"));
        // An empty string means that ffmpeg succeeded; otherwise the comparison prints the text it
        // returned.
        QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=960x540:r=25:d=2,noise=alls=8:allf=t", "-c:v", "libx264",
                                "-preset", "ultrafast", "-g", "50", "-bf", "2", "-pix_fmt", "yuv420p", _clip}),
                 QString());
    }

    void every_gif_made_from_the_pictures_is_its_plain_export_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("graded");
        QTest::addColumn<QSize>("size");
        QTest::newRow("forwards, in one pass") << false << false << QSize(320, 180);
        // Only the size differs from the row above, and it is what puts the two rows on different
        // export paths.
        QTest::newRow("forwards, palette apart") << false << false << QSize(960, 540);
        QTest::newRow("reversed") << true << false << QSize(960, 540);
        QTest::newRow("graded") << false << true << QSize(320, 180);
    }
    void every_gif_made_from_the_pictures_is_its_plain_export()
    {
        QFETCH(bool, reverse);
        QFETCH(bool, graded);
        QFETCH(QSize, size);
        ExportJob first = job(size, 60);
        first.settings.reverse = reverse;
        if (graded) {
            grade::Grade look;
            look.saturation = 40;
            look.rotate = 3;
            first.grade = look;
        }
        const std::shared_ptr<StoreFill> fill = StoreFill::start(first, false);
        QVERIFY(fill);
        // The first GIF reads the pictures while they come, the second once they are all there, at another
        // quality and with another number of threads.
        ExportJob second = first;
        // Quality may differ from the job the fill was started with, since it does not change the
        // decoded pictures.
        second.settings.quality = 25;
        for (const auto& [made, threads] : {std::pair(first, 3), std::pair(second, 1)}) {
            const QString shared = out(QStringLiteral("từ ảnh.gif"));
            ExportThread from_pictures(made, shared);
            // The pictures and the thread count are set before the export is run.
            from_pictures.make_from(fill);
            from_pictures.set_threads(threads);
            QCOMPARE(export_runs::finish(from_pictures), QString());
            const QString plain = out(QStringLiteral("thường.gif"));
            // The reference export gets neither pictures nor a thread count, so equal bytes also
            // show that the number of threads leaves no trace in the file.
            ExportThread exported(made, plain);
            QCOMPARE(export_runs::finish(exported), QString());
            QVERIFY2(export_runs::file_bytes(shared) == export_runs::file_bytes(plain), qPrintable(QStringLiteral("quality %1").arg(made.settings.quality)));
            QCOMPARE(from_pictures.frames_written(), exported.frames_written());
        }
        QVERIFY(fill->filled().valid());
        // get() waits for the end and rethrows an error the fill ended with, which would fail the
        // test.
        fill->filled().get();  // ended well
    }

    void the_pictures_serve_the_jobs_they_are_of()
    {
        const ExportJob kept = job({320, 180}, 60);
        const std::shared_ptr<StoreFill> fill = StoreFill::start(kept, false);
        QVERIFY(fill);
        ExportJob same = kept;
        // Quality and the size limit only steer the encoding, so a job that differs in these alone
        // can use the same pictures.
        same.settings.quality = 20;
        same.settings.max_bytes = 500'000;
        QVERIFY(fill->serves(same));
        const std::vector<std::function<void(ExportJob&)>> others = {
            [](ExportJob& j) { j.start += 0.04; },
            [](ExportJob& j) { j.duration += 0.04; },
            [](ExportJob& j) { j.settings.fps = 12.5; },
            [](ExportJob& j) { j.settings.width = 480; j.settings.height = 270; },
            [](ExportJob& j) { j.settings.speed = 2; },
            [](ExportJob& j) { j.settings.reverse = true; },
            [](ExportJob& j) { grade::Grade look; look.saturation = 40; j.grade = look; },
            [this](ExportJob& j) { j.source = out(QStringLiteral("khác.mp4")); },
        };
        for (const auto& change : others) {
            // Each change is made to a fresh copy, so every refusal is down to that one change.
            // The shifts of 0.04 s are a single frame at 25 fps.
            ExportJob other = kept;
            change(other);
            QVERIFY(!fill->serves(other));
        }
        // FFmpeg's own engine takes no pictures.
        ExportJob palette_filters = kept;
        palette_filters.settings.engine = encoder::Engine::ffmpeg;
        // The refusal is a null pointer, so callers must test what start() returns.
        QVERIFY(!StoreFill::start(palette_filters, false));
    }

    void the_fill_stops_when_nobody_holds_it()
    {
        std::shared_ptr<StoreFill> fill = StoreFill::start(job({960, 540}, 60), false);
        QVERIFY(fill);
        // Pausing straight after the start also keeps the fill from completing before it is
        // dropped, which would leave no error to see below.
        fill->pause();  // a held fill wakes to stop
        // The future is taken first because it outlives the fill; after the reset there is no
        // object left to ask.
        const std::shared_future<void> filled = fill->filled();
        fill.reset();
        // The wait is bounded so that a fill that never stops fails here instead of hanging in
        // get().
        QVERIFY(filled.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        // A stopped fill ends with an error and not a plain value, so whoever waits on it cannot
        // take a partial set for a full one.
        QVERIFY_THROWS_EXCEPTION(vellumo::Error, filled.get());
    }
};

QTEST_GUILESS_MAIN(TestStoreFill)
#include "test_store_fill.moc"
