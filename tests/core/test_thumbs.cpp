// The timeline thumbnail worker on numbered clips: one picture per job at the strip's height, made from
// the first frame after a seek, and nothing at all once cancelled or when the file cannot be read.
#include "core/thumbs.h"
#include "support/clips.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Tests a worker that turns a list of jobs, each a tile number and a time in seconds, into small
// pictures on another thread. Most checks go through run(), which starts a worker, handles events
// until it ends and returns the pictures in order of arrival. The number carried by each clip
// picture then shows where the seek landed. Cancelling and unreadable files are judged by silence,
// so those tests keep handling events for a while after the worker has ended before they count.
Q_DECLARE_METATYPE(std::vector<ThumbJob>)

namespace {

constexpr int WAIT_MS = 20000;  // a worker that has not ended by then never ends

}  // namespace

// The two clips differ in key frame spacing, which decides the picture a seek gives: _keyed shows
// the step back to a key frame, _intra the frame at the time itself.
class TestThumbs : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _keyed;  // 100 frames of 256×144 at 25 fps, a key frame every 25; spaces and non-ASCII in the name
    QString _intra;  // 100 frames, every one a key frame

    QString path(const char* name) const { return _dir.filePath(QString::fromUtf8(name)); }

    // Runs `jobs` to the end; the (tile, picture) pairs in the order they came.
    QList<QPair<int, QImage>> run(const QString& file, int height, std::vector<ThumbJob> jobs)
    {
        ThumbThread worker(file, height, std::move(jobs));
        QList<QPair<int, QImage>> pictures;
        // Connected before start() so that the first picture cannot be missed.
        QObject::connect(worker.sig(), &ThumbSignals::ready,
                         [&pictures](int tile, const QImage& image) { pictures.append({tile, image}); });
        worker.start();
        // Waiting this way handles events, so pictures arrive meanwhile. qFail records the failure
        // but does not leave the function, and the pictures received so far are still returned.
        if (!QTest::qWaitFor([&worker] { return !worker.running(); }, WAIT_MS))
            QTest::qFail("the worker did not end", __FILE__, __LINE__);
        QTest::qWait(50);  // what it posted last
        return pictures;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        clips::Spec keyed;
        keyed.frames = 100;
        // Equal upper and lower limits on the key frame distance, with scene-cut key frames
        // switched off, put key frames at exactly 0, 25, 50 and 75. The expected numbers depend on
        // that.
        keyed.codec << "-g" << "25" << "-keyint_min" << "25" << "-sc_threshold" << "0" << "-bf" << "2";
        _keyed = clips::numbered(path("ảnh nhỏ có khoá.mp4"), keyed);
        _intra = clips::numbered(path("intra.mkv"), clips::Spec::intra(100));
    }

    void one_picture_per_job_from_the_frame_after_the_seek_data()
    {
        QTest::addColumn<QString>("file");
        // A vector of jobs can be a test column because of the metatype declaration at the top.
        QTest::addColumn<std::vector<ThumbJob>>("jobs");
        QTest::addColumn<QList<int>>("numbers");

        // Given from the middle outwards, as the timeline asks.
        const std::vector<ThumbJob> jobs{{5, 2.3}, {4, 1.9}, {6, 3.1}, {0, 0.0}};
        // At 25 fps, 2.3 s is position 57.5, and the key frame before it is 50. Likewise 1.9 s is
        // 47.5 and gives 25, and 3.1 s is 77.5 and gives 75.
        QTest::newRow("long-GOP: the key frame before") << _keyed << jobs << QList<int>{50, 25, 75, 0};
        // The same times give the frame being shown: position 57.5 falls within frame 57, which
        // starts at 2.28 s.
        QTest::newRow("all key frames: the frame at the time") << _intra << jobs << QList<int>{57, 47, 77, 0};
        // The clip lasts 4 s, so a job at 100 s still yields a picture instead of being skipped.
        QTest::newRow("past the end: the last key frame") << _keyed << std::vector<ThumbJob>{{40, 100.0}}
                                                          << QList<int>{75};
    }

    void one_picture_per_job_from_the_frame_after_the_seek()
    {
        QFETCH(QString, file);
        QFETCH(std::vector<ThumbJob>, jobs);
        QFETCH(QList<int>, numbers);

        const QList<QPair<int, QImage>> pictures = run(file, 62, jobs);
        // The sizes must match before the loop, which uses one index for pictures, jobs and
        // numbers.
        QCOMPARE(pictures.size(), qsizetype(jobs.size()));
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            // Pictures come in the order of the jobs, here tiles 5, 4, 6, 0, not sorted by tile.
            QCOMPARE(pictures[i].first, jobs[i].tile);
            // The width follows from the height: 62 × 256 / 144 = 110.2, so 110.
            QCOMPARE(pictures[i].second.size(), QSize(110, 62));
            QCOMPARE(pictures[i].second.format(), QImage::Format_RGB888);
            QCOMPARE(clips::read_number(pictures[i].second), numbers[i]);
        }
    }

    void the_picture_follows_the_clip_shape_data()
    {
        QTest::addColumn<QSize>("clip");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("16:9 at 62") << QSize(256, 144) << 62 << QSize(110, 62);
        QTest::newRow("9:16 at 62: 34.875 rounds to 35, then down to even") << QSize(144, 256) << 62 << QSize(34, 62);
        // The height is raised to 8 first, and the width follows: 8 × 256 / 144 = 14.2, so 14.
        QTest::newRow("at least 8 high") << QSize(256, 144) << 3 << QSize(14, 8);
        // The height is rounded before the width is worked out: 63 would give a width of 112,
        // while 62 gives 110.
        QTest::newRow("an odd height rounds down to even") << QSize(256, 144) << 63 << QSize(110, 62);
    }

    void the_picture_follows_the_clip_shape()
    {
        QFETCH(QSize, clip);
        QFETCH(int, height);
        QFETCH(QSize, picture);
        clips::Spec spec = clips::Spec::intra(3);
        spec.size = clip;
        const QString file = clips::numbered(path(qPrintable(QStringLiteral("shape %1x%2.mkv").arg(clip.width()).arg(clip.height()))), spec);

        const QList<QPair<int, QImage>> pictures = run(file, height, {{0, 0.0}});
        QCOMPARE(pictures.size(), qsizetype(1));
        QCOMPARE(pictures.first().second.size(), picture);
    }

    void cancelling_during_the_first_job_sends_nothing()
    {
        ThumbThread worker(_keyed, 62, {{0, 1.0}, {1, 2.0}, {2, 3.0}});
        QSignalSpy ready(worker.sig(), &ThumbSignals::ready);
        worker.start();
        // The cancel comes right after start(), so it may reach the worker before or during the
        // first job; either way no picture may arrive.
        worker.cancel();
        QVERIFY(QTest::qWaitFor([&worker] { return !worker.running(); }, WAIT_MS));
        // Gives a picture already posted the time to arrive, so that the zero below means
        // something.
        QTest::qWait(100);
        QCOMPARE(ready.count(), 0);
    }

    void a_file_that_cannot_be_read_gives_no_pictures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing") << path("không có.mp4");
        QTest::newRow("not a video") << clips::text_file(path("notes.mp4"), "chỉ là chữ\n");
        QTest::newRow("no video stream") << clips::audio_only(path("tone.m4a"));
    }

    void a_file_that_cannot_be_read_gives_no_pictures()
    {
        QFETCH(QString, file);
        // run() also fails the test if the worker does not end, so an unreadable file has to
        // finish both jobs' worth of work without hanging.
        QCOMPARE(run(file, 62, {{0, 0.0}, {1, 1.0}}).size(), qsizetype(0));
    }
};

// The worker's pictures are delivered through the event loop of the application object created
// here; no display is needed.
QTEST_GUILESS_MAIN(TestThumbs)
#include "test_thumbs.moc"
