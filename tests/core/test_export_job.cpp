// The export job: a cut given in frames is timed by the frame table, an asked size is fitted to the source by the
// one rule the window and the command line share, and equal jobs are exactly the ones that make the same GIF.
#include "core/export/export_job.h"

#include <QTest>

using encoder::Side;
using encoder::SizeAsk;

// Tests the size fitting and the job building on hand-filled values, so no clip has to exist at
// the paths named. The fit rows are plain data, which QTest can carry only because SizeAsk is
// registered as a metatype here. The job tests pass a cut, a MediaInfo and, for frame spans, a
// frame table to ExportJob::from, then check the fields it resolves or compare whole jobs with
// each other.
Q_DECLARE_METATYPE(SizeAsk)

namespace {

// 25 fps for ten frames, then a frame every 120 ms: the mean rate says nothing of where frame 12 starts.
media::MediaInfo variable_rate(media::PtsTable& pts)
{
    media::MediaInfo info;
    info.path = QStringLiteral("/videos/vfr clip.mkv");
    info.width = 640;
    info.height = 360;
    // Timed by this rate, frame 8 would start at 0.4 s instead of the table's 0.32 s, so a job
    // that ignored the table fails.
    info.fps = 20.0;
    // Makes one unit in the table a millisecond.
    info.time_base = 0.001;
    for (int i = 0; i < 10; ++i)
        pts.push_back(i * 40);
    for (int i = 0; i < 10; ++i)
        pts.push_back(400 + i * 120);
    return info;
}

}  // namespace

class TestExportJob : public QObject {
    Q_OBJECT

private slots:
    void fit_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<SizeAsk>("ask");
        QTest::addColumn<QSize>("size");
        QTest::newRow("height, width follows") << QSize(1920, 1080) << SizeAsk{Side::height, 720} << QSize(1280, 720);
        // 1000 × 1080 / 1920 is 562.5, which must come out as the even 562.
        QTest::newRow("width, height follows") << QSize(1920, 1080) << SizeAsk{Side::width, 1000} << QSize(1000, 562);
        QTest::newRow("a tie rounds to even") << QSize(320, 180) << SizeAsk{Side::width, 200} << QSize(200, 112);
        QTest::newRow("held at the source") << QSize(640, 360) << SizeAsk{Side::height, 1080} << QSize(640, 360);
        QTest::newRow("width held at the source") << QSize(640, 360) << SizeAsk{Side::width, 8520} << QSize(640, 360);
        // The asked 480 is held at 251, then both odd sides go down to even ones.
        QTest::newRow("odd source") << QSize(333, 251) << SizeAsk{Side::height, 480} << QSize(332, 250);
        // Going down to an even side must not turn 1 into 0.
        QTest::newRow("one pixel stays one") << QSize(1, 1) << SizeAsk{Side::height, 480} << QSize(1, 1);
        QTest::newRow("no size") << QSize(0, 0) << SizeAsk{Side::height, 480} << QSize(0, 0);
    }
    void fit()
    {
        QFETCH(QSize, source);
        QFETCH(SizeAsk, ask);
        QTEST(encoder::fit(source, ask), "size");
    }

    void frames_are_timed_by_the_frame_table()
    {
        media::PtsTable pts;
        const media::MediaInfo info = variable_rate(pts);
        // The span includes its last frame: it ends where frame 13 starts, not where frame 12
        // does.
        const ExportJob job = ExportJob::from({FrameSpan{8, 12}, encoder::Settings{}, std::nullopt, {}}, info, pts);
        QCOMPARE(job.source, info.path);
        QCOMPARE(job.frames, std::optional(FrameSpan{8, 12}));
        QCOMPARE(job.start, 0.32);
        QCOMPARE(job.duration, 0.76 - 0.32);  // frame 13 starts at 400 + 3 × 120 ms
    }

    void seconds_and_sizes_as_asked()
    {
        media::MediaInfo info;
        info.path = QStringLiteral("clip.mp4");
        info.width = 1920;
        info.height = 1080;
        encoder::Settings settings;
        // Taken as it stands, this speed would stretch 2 s to 100 s.
        settings.speed = 0.02;
        const ExportJob job =
            ExportJob::from({TimeSpan{1.5, 2.0}, settings, SizeAsk{Side::height, 480}, {}}, info);
        QVERIFY(!job.frames);
        QCOMPARE(job.start, 1.5);
        QCOMPARE(job.duration, 2.0);
        // 480 × 1920 / 1080 is 853.3; the width goes down to 852, though 854 is the nearer even
        // number.
        QCOMPARE(QSize(job.settings.width, job.settings.height), QSize(852, 480));
        QCOMPARE(job.played_seconds(), 40.0);  // the speed floor of 0.05
        QVERIFY(!job.grade);                   // a flat grade is none
    }

    void equal_jobs_are_the_same_gif()
    {
        media::PtsTable pts;
        const media::MediaInfo info = variable_rate(pts);
        const Cut cut{FrameSpan{2, 15}, encoder::Settings{}, std::nullopt, {}};
        const ExportJob job = ExportJob::from(cut, info, pts);
        QVERIFY(job == ExportJob::from(cut, info, pts));

        // Each copy differs from the cut in one value, so an equality that overlooks that value
        // fails on its copy.
        QList<Cut> changed(8, cut);
        changed[0].span = FrameSpan{3, 15};
        changed[1].span = FrameSpan{2, 14};
        changed[2].settings.quality = 79;
        changed[3].settings.speed = 0.5;
        changed[4].settings.reverse = true;
        changed[5].settings.engine = encoder::Engine::ffmpeg;
        changed[6].settings.max_bytes = 1'000'000;
        // The original cut has a flat grade, so this one also sets a job with a grade against one
        // without.
        changed[7].grade.crop_l = 0.5;
        for (const Cut& other : changed)
            QVERIFY(ExportJob::from(other, info, pts) != job);
        // The path comes from the MediaInfo, not the cut, so the list above cannot cover it.
        media::MediaInfo moved = info;
        moved.path = QStringLiteral("/videos/other.mkv");
        QVERIFY(ExportJob::from(cut, moved, pts) != job);
    }
};

QTEST_GUILESS_MAIN(TestExportJob)
#include "test_export_job.moc"
