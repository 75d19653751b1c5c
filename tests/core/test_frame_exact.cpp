// Frame-exact on every kind of source: the frame table against decoding, and GIFs that show, slot by slot,
// the frame a viewer sees at the slot's start, for either engine, at the presets' rates and others.
#include "core/av/av.h"
#include "core/export/export_thread.h"
#include "core/gif/gif_timing.h"
#include "core/av/media.h"
#include "core/preview/playback.h"
#include "support/clips.h"
#include "support/gif_reader.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

struct Source {
    QString path;
    int turned = 0;  // degrees its display matrix turns it clockwise
};

// What decoding shows: every frame's number and its time from the first frame, in display order.
struct Decoded {
    QList<int> numbers;
    QList<double> times;
};

// The number a picture of `source` carries, read with the source's turn undone.
int number_in(const QImage& picture, int turned)
{
    return clips::read_number(turned == 0 ? picture : picture.transformed(QTransform().rotate(-turned)));
}

Decoded decode(const Source& source)
{
    Decoded decoded;
    av::Source av_source = av::open_source(source.path);
    const double time_base = av_q2d(av_source.stream->time_base);
    const double fps = av_q2d(av_source.stream->avg_frame_rate);
    const av::Frame frame = av::make_frame();
    std::int64_t first = AV_NOPTS_VALUE;
    while (av::next_frame(av_source, frame.get())) {
        const std::int64_t ts = frame->best_effort_timestamp;
        if (first == AV_NOPTS_VALUE)
            first = ts;
        decoded.times << (ts == AV_NOPTS_VALUE ? decoded.times.size() / fps : static_cast<double>(ts - first) * time_base);
        decoded.numbers << number_in(av::to_rgb888(frame.get()), source.turned);
        av_frame_unref(frame.get());
    }
    return decoded;
}

// The picture the view's decoder delivers for a seek to frame `index`; null when none came.
QImage in_view(PlaybackEngine& engine, std::int64_t index)
{
    const int generation = engine.seek(static_cast<int>(index));
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (auto frame = engine.take_frame(); frame && frame->generation == generation)
            return frame->image;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

const QList<double> RATES{12.5, 25.0, 10.0, 15.0, 30.0, 60.0};  // the presets' rates first

}  // namespace

class TestFrameExact : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QMap<QString, Source> _sources;

    QString path(const QString& name) const { return _dir.filePath(name); }

    void add_source(const QString& name, const QString& file, const clips::Spec& spec, int turned = 0)
    {
        const QString made = clips::numbered(path(file), spec);
        _sources[name] = {turned == 0 ? made : clips::displayed(made, path(QStringLiteral("turned ") + file), turned, false),
                          turned};
    }

    static void source_rows()
    {
        QTest::addColumn<QString>("source");
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<encoder::Engine>("engine");
        QTest::newRow("vellumo") << encoder::Engine::vellumo;
        QTest::newRow("ffmpeg") << encoder::Engine::ffmpeg;
    }

    void initTestCase()
    {
        av_log_set_level(AV_LOG_ERROR);
        QVERIFY(_dir.isValid());
        const auto at = [](const char* rate, int frames) {
            clips::Spec spec = clips::Spec::long_gop(frames);
            spec.rate = QString::fromLatin1(rate);
            return spec;
        };
        add_source(QStringLiteral("CFR 25"), QStringLiteral("cfr25.mp4"), at("25", 50));
        add_source(QStringLiteral("CFR 29.97"), QStringLiteral("cfr2997.mp4"), at("30000/1001", 60));
        add_source(QStringLiteral("CFR 59.94"), QStringLiteral("cfr5994.mp4"), at("60000/1001", 120));
        add_source(QStringLiteral("CFR 120"), QStringLiteral("cfr120.mp4"), at("120", 240));

        // 25 fps for a second, then one frame every 0.12 s: the mean rate says nothing of where a frame is.
        clips::Spec vfr = at("25", 50);
        vfr.extra = {QStringLiteral("-vf"), QStringLiteral("setpts='if(lt(N,25),N,25+(N-25)*3)/25/TB'"),
                     QStringLiteral("-fps_mode"), QStringLiteral("vfr")};
        add_source(QStringLiteral("VFR"), QStringLiteral("vfr.mkv"), vfr);

        // MPEG-4 ASP with B-frames in AVI, as cameras and DivX films wrote it: its packets carry no pts.
        clips::Spec avi = at("25", 50);
        avi.codec = {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-bf"), QStringLiteral("2"),
                     QStringLiteral("-q:v"), QStringLiteral("3"), QStringLiteral("-f"), QStringLiteral("avi")};
        add_source(QStringLiteral("AVI without pts"), QStringLiteral("asp.avi"), avi);

        clips::Spec raw = at("25", 50);
        raw.extra = {QStringLiteral("-f"), QStringLiteral("h264")};
        add_source(QStringLiteral("raw H.264"), QStringLiteral("raw.h264"), raw);

        add_source(QStringLiteral("1080i TS starting late"), QStringLiteral("camcorder.mts"), clips::Spec::late_1080i(50));

        add_source(QStringLiteral("rotated"), QStringLiteral("phone.mp4"), at("30000/1001", 60), 90);

        clips::Spec anamorphic = at("25", 50);
        anamorphic.extra = {QStringLiteral("-vf"), QStringLiteral("setsar=4/3")};
        add_source(QStringLiteral("anamorphic"), QStringLiteral("anamorphic.mp4"), anamorphic);
    }

    // Frame N of the table is frame N decoded, at the time decoding gives it, and the view shows it for N.
    void the_frame_table_is_what_decoding_shows_data()
    {
        source_rows();
        for (const QString& name : _sources.keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void the_frame_table_is_what_decoding_shows()
    {
        QFETCH_GLOBAL(encoder::Engine, engine);
        if (engine != encoder::Engine::vellumo)
            QSKIP("the frame table does not depend on the engine");
        QFETCH(QString, source);
        const Source& clip = _sources[source];
        const Decoded decoded = decode(clip);
        QCOMPARE(decoded.numbers, clips::frame_numbers(0, static_cast<int>(decoded.numbers.size()) - 1));

        const media::MediaInfo info = media::probe(clip.path);
        const media::PtsTable pts = media::probe_pts(clip.path);
        QCOMPARE(media::frame_count(info, pts), decoded.numbers.size());
        for (int n = 0; n < decoded.times.size(); ++n) {
            if (std::abs(media::frame_time(info, pts, n) - decoded.times[n]) > 1e-6)
                QFAIL(qPrintable(QStringLiteral("frame %1 is at %2 s in the table, %3 s decoded")
                                     .arg(n).arg(media::frame_time(info, pts, n)).arg(decoded.times[n])));
        }

        // The view shows frame N for frame N, stepping back and forth across the clip.
        PlaybackEngine view(clip.path, pts, info.fps, info.width, info.height);
        view.start();
        const auto count = static_cast<std::int64_t>(decoded.numbers.size());
        for (const std::int64_t n : {count / 2, std::int64_t(0), count - 1, count / 3, count / 3 + 1, count / 5})
            QCOMPARE(number_in(in_view(view, n), clip.turned), decoded.numbers[static_cast<int>(n)]);
        view.shutdown();
    }

    // IN and OUT marked as frames; the job gets their times from the frame table, as the window gives them.
    void every_slot_shows_the_frame_on_screen_at_its_start_data()
    {
        source_rows();
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("reverse");
        for (const QString& name : _sources.keys()) {
            for (double fps : RATES)
                QTest::addRow("%s at %g fps", qPrintable(name), fps) << name << fps << 1.0 << false;
            QTest::addRow("%s at half speed, reversed", qPrintable(name)) << name << 12.5 << 0.5 << true;
            QTest::addRow("%s at double speed", qPrintable(name)) << name << 15.0 << 2.0 << false;
        }
    }
    void every_slot_shows_the_frame_on_screen_at_its_start()
    {
        QFETCH_GLOBAL(encoder::Engine, engine);
        QFETCH(QString, source);
        QFETCH(double, fps);
        QFETCH(double, speed);
        QFETCH(bool, reverse);
        const Source& clip = _sources[source];
        const Decoded decoded = decode(clip);
        const media::MediaInfo info = media::probe(clip.path);
        const media::PtsTable pts = media::probe_pts(clip.path);

        // From a third of the way in, for a third of the clip: IN is no multiple of any rate's step.
        const auto count = static_cast<std::int64_t>(decoded.numbers.size());
        const std::int64_t in = count / 3 + 1;
        const std::int64_t frames = count / 3;
        const double start = media::frame_time(info, pts, in);
        const double duration = media::frame_time(info, pts, in + frames) - start;

        encoder::Settings settings;
        settings.engine = engine;
        settings.fps = fps;
        settings.height = 72;
        settings.width = encoder::side(72.0 * info.width / info.height, info.width);
        settings.quality = 55;
        settings.speed = speed;
        settings.reverse = reverse;
        const QString gif_path = path(QStringLiteral("%1 %2.gif").arg(QTest::currentDataTag(), encoder::engine_key(engine)));
        ExportThread job(clip.path, gif_path, start, duration, settings);
        QString failure;
        QObject::connect(job.sig(), &ExportSignals::failed, [&failure](const QString& message) { failure = message; });
        job.run();
        QCOMPARE(failure, QString());

        // Slot k shows the last frame that began at or before IN's time + k output intervals of source time.
        const gif_timing::Timing timing = gif_timing::Timing::of(fps, duration / speed);
        const double step = speed / std::min(fps, gif_timing::MAX_FPS);
        QList<int> expected;
        for (std::int64_t k = 0; k < timing.frames(); ++k) {
            const double at = start + static_cast<double>(k) * step + 1e-9;
            const auto after = std::upper_bound(decoded.times.begin(), decoded.times.end(), at);
            expected << decoded.numbers[static_cast<int>(std::distance(decoded.times.begin(), after)) - 1];
        }
        if (reverse)
            std::reverse(expected.begin(), expected.end());

        const gif_reader::Gif gif = gif_reader::read(gif_path);
        QList<int> shown;
        for (const QImage& frame : gif.frames)
            shown << number_in(frame, clip.turned);
        QCOMPARE(shown, expected);
        QCOMPARE(job.expected_frames(), expected.size());

        // The GIF plays for the marked span at its speed, and every delay is one players keep.
        int total = 0;
        for (int delay : gif.durations_cs)
            total += delay;
        QVERIFY2(std::abs(total - std::lround(duration / speed * 100)) <= 1,
                 qPrintable(QStringLiteral("plays %1 cs for %2 s").arg(total).arg(duration / speed)));
        QVERIFY(*std::min_element(gif.durations_cs.begin(), gif.durations_cs.end()) >= gif_timing::SHORTEST_CS);
    }
};

QTEST_GUILESS_MAIN(TestFrameExact)
#include "test_frame_exact.moc"
