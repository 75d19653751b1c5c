// Damaged sources: damage at the ends of a stretch keeps the GIF's length (pictures lost at the start or the
// end are stood in by the nearest good one, as in the middle, and counted); a stream that changes its picture
// size midway is scaled to its first size; a huge jump in time stamps is closed; what the fuzzer found ends
// in a result.
#include "core/export/export_thread.h"
#include "support/clips.h"
#include "support/gif_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// 160×90 at 12.5 fps with `engine`.
encoder::Settings small(encoder::Engine engine)
{
    encoder::Settings settings;
    settings.engine = engine;
    settings.width = 160;
    settings.height = 90;
    settings.fps = 12.5;
    return settings;
}

}  // namespace

class TestExportDamage : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _clip;  // 8 s at 25 fps, a key frame every 2 s, its index first

    QString path(const QString& name) const { return _dir.filePath(name); }

private slots:
    void initTestCase()
    {
        clips::Spec spec;
        spec.frames = 200;
        spec.size = QSize(160, 90);
        spec.extra = {"-g", "50", "-movflags", "+faststart"};
        _clip = clips::numbered(path(QStringLiteral("tám giây.mp4")), spec);
    }

    void damaged_ends_keep_the_length_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("least_damage");  // source frames that were certainly lost
        QTest::newRow("intact") << _clip << 100 << 0;
        QTest::newRow("last 40 % zeroed")
            << clips::damaged(_clip, path(QStringLiteral("cuối hỏng.mp4")), 0.6, 1.0, clips::Damage::ZEROED) << 100 << 40;
        // The pictures begin after the index.
        QFile file(_clip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const double pictures = static_cast<double>(bytes.indexOf("mdat") + 8) / static_cast<double>(bytes.size());
        // The key frame takes most of its interval's bytes: the decoder gets going again eight frames in.
        QTest::newRow("first 30 % zeroed")
            << clips::damaged(_clip, path(QStringLiteral("đầu hỏng.mp4")), pictures, 0.3, clips::Damage::ZEROED) << 100 << 8;
        QTest::newRow("cut short, declaring 8 s") << clips::truncated(_clip, path(QStringLiteral("cụt.mp4")), 0.3) << 100 << 100;
    }
    void damaged_ends_keep_the_length()
    {
        QFETCH(QString, source);
        QFETCH(int, frames);
        QFETCH(int, least_damage);
        for (const encoder::Engine engine : {encoder::Engine::vellumo, encoder::Engine::ffmpeg}) {
            const encoder::Settings settings = small(engine);
            const QString gif = path(QStringLiteral("%1 %2.gif").arg(QTest::currentDataTag()).arg(int(engine)));
            ExportThread job(source, gif, 0.0, 8.0, settings);
            QString failure;
            QObject::connect(job.sig(), &ExportSignals::failed, [&failure](const QString& message) { failure = message; });
            job.run();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(gif_reader::read(gif).frames.size(), frames);
            QVERIFY2(job.frames_damaged() >= least_damage && job.frames_damaged() <= 200,
                     qPrintable(QString::number(job.frames_damaged())));
            QCOMPARE(job.frames_damaged() > 0, least_damage > 0);
        }
    }

    void a_size_change_midway_is_scaled_to_the_first_size()
    {
        QStringList parts;
        for (const char* size : {"160x90", "320x180"}) {
            const QString part = path(QStringLiteral("phần %1.ts").arg(QLatin1String(size)));
            QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=%1:r=25:d=2").arg(QLatin1String(size)),
                                    "-c:v", "mpeg2video", part}),
                     QString());
            parts << QStringLiteral("file '%1'").arg(part);
        }
        const QString list = clips::text_file(path(QStringLiteral("parts.txt")), parts.join('\n').toUtf8());
        const QString ts = path(QStringLiteral("đổi cỡ.ts"));
        QCOMPARE(clips::ffmpeg({"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", ts}), QString());

        const QString gif = path(QStringLiteral("đổi cỡ.gif"));
        ExportThread job(ts, gif, 0.0, 4.0, small(encoder::Settings{}.engine));
        job.run();
        const gif_reader::Gif read = gif_reader::read(gif);
        QCOMPARE(read.frames.size(), 50);
        QCOMPARE(job.frames_damaged(), 0);
        // The second half shows the larger picture scaled down, not the last small one held.
        QVERIFY(clips::mean_difference(read.frames.at(30), read.frames.at(45)) > 1.0);
    }

    // Two seconds whose time stamps jump by 100,000 s halfway: the gap is closed, not filled for 27 hours.
    void a_jump_in_time_is_a_gap_closed()
    {
        const QString jump = path(QStringLiteral("nhảy.mkv"));
        QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25", "-frames:v", "50", "-vf",
                                "setpts='if(gte(N,25),PTS+100000/TB,PTS)'", "-c:v", "libx264", "-g", "10",
                                "-fps_mode", "passthrough", jump}),
                 QString());
        for (const encoder::Engine engine : {encoder::Engine::vellumo, encoder::Engine::ffmpeg}) {
            const encoder::Settings settings = small(engine);
            const QString gif = path(QStringLiteral("nhảy %1.gif").arg(int(engine)));
            ExportThread job(jump, gif, 0.0, 100002.0, settings);  // the whole clip, as its container says
            job.run();
            QCOMPARE(gif_reader::read(gif).frames.size(), 25);
            QCOMPARE(job.gaps_closed(), 1);
            QCOMPARE(job.frames_damaged(), 0);
        }
    }

    // What the fuzzer found, replayed through a whole export as the program runs it; the sanitized build
    // turns any undefined read into a failure here.
    void fuzz_findings_end_in_a_result_data()
    {
        QTest::addColumn<QString>("input");
        const QDir findings(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../fuzz/findings"));
        const QStringList names = findings.entryList(QDir::Files);
        QVERIFY(!names.isEmpty());
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << findings.filePath(name);
    }
    void fuzz_findings_end_in_a_result()
    {
        QFETCH(QString, input);
        for (const encoder::Engine engine : {encoder::Engine::vellumo, encoder::Engine::ffmpeg}) {
            encoder::Settings settings;
            settings.engine = engine;
            settings.width = 64;
            settings.height = 36;
            ExportThread job(input, path(QStringLiteral("fuzz.gif")), 0.0, 1.0, settings);
            int ends = 0;
            QObject::connect(job.sig(), &ExportSignals::done, [&ends] { ++ends; });
            QObject::connect(job.sig(), &ExportSignals::failed, [&ends] { ++ends; });
            job.run();
            QCOMPARE(ends, 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestExportDamage)
#include "test_export_damage.moc"
