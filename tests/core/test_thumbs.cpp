// The timeline thumbnail worker on numbered clips: one picture per job at the strip's height, showing the
// job's own frame (decoded on from its key frame, however far, or on from where the decoder stands), and
// nothing at all once cancelled or when the file cannot be read.
#include "core/base/error.h"
#include "core/av/media.h"
#include "core/preview/thumbs.h"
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

class TestThumbs : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _keyed;  // 100 frames of 256×144 at 25 fps, a key frame every 25; spaces and non-ASCII in the name
    QString _intra;  // 100 frames, every one a key frame
    QString _vfr;    // 25 fps for a second, then a frame every 0.12 s
    QString _late;   // 1080i H.264 in MPEG-TS, a key frame every 12, starting at 1.48 s
    QString _sparse; // 300 frames, one key frame, no B-frames
    QString _raw;    // an H.264 elementary stream: no times at all, no index

    QString path(const char* name) const { return _dir.filePath(QString::fromUtf8(name)); }

    // Runs `jobs` to the end; the (tile, picture) pairs in the order they came.
    QList<QPair<int, QImage>> run(const QString& file, int height, std::vector<ThumbJob> jobs)
    {
        media::PtsTable pts;
        double fps = 25.0;
        try {
            pts = media::probe_pts(file);
            fps = media::probe(file).fps;
        } catch (const vellumo::Error&) {
            // Unreadable: the worker gets no table, as the window would have none.
        }
        ThumbThread worker(file, std::move(pts), fps, height, std::move(jobs));
        QList<QPair<int, QImage>> pictures;
        QObject::connect(worker.sig(), &ThumbSignals::ready,
                         [&pictures](int tile, const QImage& image) { pictures.append({tile, image}); });
        worker.start();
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
        keyed.codec << "-g" << "25" << "-keyint_min" << "25" << "-sc_threshold" << "0" << "-bf" << "2";
        _keyed = clips::numbered(path("ảnh nhỏ có khoá.mp4"), keyed);
        _intra = clips::numbered(path("intra.mkv"), clips::Spec::intra(100));

        clips::Spec vfr = clips::Spec::long_gop(50);
        vfr.extra = {QStringLiteral("-vf"), QStringLiteral("setpts='if(lt(N,25),N,25+(N-25)*3)/25/TB'"),
                     QStringLiteral("-fps_mode"), QStringLiteral("vfr")};
        _vfr = clips::numbered(path("vfr.mkv"), vfr);

        _late = clips::numbered(path("camcorder.mts"), clips::Spec::late_1080i(50));

        clips::Spec sparse = clips::Spec::long_gop(300);
        sparse.codec << QStringLiteral("-bf") << QStringLiteral("0");
        _sparse = clips::numbered(path("one key.mp4"), sparse);

        clips::Spec raw = clips::Spec::long_gop(50);
        raw.extra = {QStringLiteral("-f"), QStringLiteral("h264")};
        _raw = clips::numbered(path("dòng thô.h264"), raw);
    }

    void one_picture_per_job_showing_its_frame_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<std::vector<ThumbJob>>("jobs");
        QTest::addColumn<QList<int>>("numbers");

        // Given from the middle outwards, as the timeline asks.
        const std::vector<ThumbJob> jobs{{5, 57}, {4, 47}, {6, 77}, {0, 0}};
        const QList<int> own{57, 47, 77, 0};
        QTest::newRow("long-GOP: decoded on to the frame") << _keyed << jobs << own;
        QTest::newRow("all key frames: the frame itself") << _intra << jobs << own;
        QTest::newRow("variable rate: by the frame table") << _vfr << std::vector<ThumbJob>{{3, 40}, {1, 12}, {4, 49}}
                                                           << QList<int>{40, 12, 49};
        QTest::newRow("1080i TS starting late") << _late << std::vector<ThumbJob>{{2, 30}, {0, 0}, {3, 49}, {1, 17}}
                                                << QList<int>{30, 0, 49, 17};
        QTest::newRow("key frame hundreds of frames before") << _sparse << std::vector<ThumbJob>{{0, 290}, {1, 200}}
                                                             << QList<int>{290, 200};
        QTest::newRow("on from where the decoder stands") << _sparse << std::vector<ThumbJob>{{0, 100}, {1, 150}, {2, 299}}
                                                          << QList<int>{100, 150, 299};
        QTest::newRow("raw H.264: pictures counted") << _raw << std::vector<ThumbJob>{{2, 30}, {0, 0}, {3, 49}, {1, 17}}
                                                     << QList<int>{30, 0, 49, 17};
        QTest::newRow("past the table: the last key frame") << _keyed << std::vector<ThumbJob>{{40, 2500}}
                                                            << QList<int>{75};
    }

    void one_picture_per_job_showing_its_frame()
    {
        QFETCH(QString, file);
        QFETCH(std::vector<ThumbJob>, jobs);
        QFETCH(QList<int>, numbers);

        const QList<QPair<int, QImage>> pictures = run(file, 62, jobs);
        QCOMPARE(pictures.size(), qsizetype(jobs.size()));
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            QCOMPARE(pictures[i].first, jobs[i].tile);
            QCOMPARE(pictures[i].second.height(), 62);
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

        const QList<QPair<int, QImage>> pictures = run(file, height, {{0, 0}});
        QCOMPARE(pictures.size(), qsizetype(1));
        QCOMPARE(pictures.first().second.size(), picture);
    }

    void cancelling_during_the_first_job_sends_nothing()
    {
        ThumbThread worker(_keyed, media::probe_pts(_keyed), 25.0, 62, {{0, 25}, {1, 50}, {2, 75}});
        QSignalSpy ready(worker.sig(), &ThumbSignals::ready);
        worker.start();
        worker.cancel();
        QVERIFY(QTest::qWaitFor([&worker] { return !worker.running(); }, WAIT_MS));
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
        QCOMPARE(run(file, 62, {{0, 0}, {1, 25}}).size(), qsizetype(0));
    }
};

// The worker's pictures are delivered through the event loop of the application object created
// here; no display is needed.
QTEST_GUILESS_MAIN(TestThumbs)
#include "test_thumbs.moc"
