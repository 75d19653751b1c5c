// The reversed export's second pass: the frames a forward pass showed, handed out last first, decoded a window
// at a time from the end within a budget of pictures, on numbered clips of every kind of key-frame spacing.
#include "core/av/av.h"
#include "core/export/reverse_feed.h"
#include "core/av/stretch_frames.h"
#include "support/clips.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// Pictures of a 256×144 clip a window may hold under the budget the tests give: a few.
constexpr std::int64_t BUDGET = 300 * 1024;

std::unique_ptr<StretchFrames> stretch_of(const QString& clip, double start, double duration)
{
    return std::make_unique<StretchFrames>(av::open_source(clip), start, duration, 0, [] {});
}

}  // namespace

class TestReverseFeed : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    void initTestCase()
    {
        av_log_set_level(AV_LOG_ERROR);
        QVERIFY(_dir.isValid());
    }

    void hands_out_the_frames_shown_last_first_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("duration");
        clips::Spec every_twelve;
        every_twelve.frames = 120;
        every_twelve.codec << QStringLiteral("-g") << QStringLiteral("12") << QStringLiteral("-bf") << QStringLiteral("3");
        clips::Spec late_ts = every_twelve;
        late_ts.extra = {QStringLiteral("-output_ts_offset"), QStringLiteral("1.48"), QStringLiteral("-f"), QStringLiteral("mpegts")};
        const QString one_key = clips::numbered(_dir.filePath(QStringLiteral("one key frame.mp4")), clips::Spec::long_gop(120));
        const QString twelve = clips::numbered(_dir.filePath(QStringLiteral("key every 12.mp4")), every_twelve);
        const QString intra = clips::numbered(_dir.filePath(QStringLiteral("intra.avi")), clips::Spec::intra(120));
        const QString late = clips::numbered(_dir.filePath(QStringLiteral("late.ts")), late_ts);
        QTest::newRow("one key frame") << one_key << 0.5 << 3.9;
        QTest::newRow("one key frame, from the first frame") << one_key << 0.0 << 4.8;
        QTest::newRow("a key frame every 12") << twelve << 0.7 << 3.1;
        QTest::newRow("every frame a key frame") << intra << 1.3 << 2.5;
        QTest::newRow("MPEG-TS starting at 1.48 s") << late << 0.9 << 3.0;
    }
    void hands_out_the_frames_shown_last_first()
    {
        QFETCH(QString, clip);
        QFETCH(double, start);
        QFETCH(double, duration);

        // The forward pass, with some frames dropped and some repeated, as a rate or speed change does.
        const std::unique_ptr<StretchFrames> forward = stretch_of(clip, start, duration);
        const av::Source& source = forward->source();
        ReverseFeed feed(source.stream->time_base, av::start_seconds(source.stream), start, duration, BUDGET);
        const av::Frame frame = av::make_frame();
        QList<int> shown;
        for (int i = 0; forward->next(frame.get()); ++i) {
            feed.met(frame.get(), forward->time_stamp());
            const int number = clips::read_number(av::to_rgb888(frame.get()));
            for (int times = 0; times < i % 3; ++times) {
                feed.shown(frame.get());
                shown << number;
            }
            av_frame_unref(frame.get());
        }
        QVERIFY(shown.size() > 40);

        QList<int> handed;
        feed.run([&clip](double from, double length) { return stretch_of(clip, from, length); },
                 [&handed](AVFrame* picture) { handed << clips::read_number(av::to_rgb888(picture)); });
        std::reverse(shown.begin(), shown.end());
        QCOMPARE(handed, shown);
        QVERIFY2(feed.windows() > 4, qPrintable(QString::number(feed.windows())));
        QVERIFY2(feed.most_held() > 0 && feed.most_held() <= BUDGET, qPrintable(QString::number(feed.most_held())));
    }
};

QTEST_GUILESS_MAIN(TestReverseFeed)
#include "test_reverse_feed.moc"
