// The size a sampled pass predicts (the readout's figure and the size target's first guess) against the export
// it stands for, on generated clips from flat to grainy, at low and high quality.
#include "core/export/export_thread.h"
#include "support/clips.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr double START = 1.0;
constexpr double DURATION = 3.0;

encoder::Settings at(int quality)
{
    encoder::Settings settings;
    settings.engine = encoder::Engine::vellumo;
    settings.width = 960;
    settings.height = 540;
    settings.fps = 12.5;
    settings.quality = quality;
    return settings;
}

// The bytes `job` reports when it is done; 0 when it failed.
qint64 bytes_of(ExportThread& job)
{
    qint64 bytes = 0;
    QObject::connect(job.sig(), &ExportSignals::done, [&bytes](const QString&, qint64 size) { bytes = size; });
    job.run();
    return bytes;
}

}  // namespace

class TestSizePrediction : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    void initTestCase()
    {
        av_log_set_level(AV_LOG_ERROR);
        QVERIFY(_dir.isValid());
    }

    void lands_near_the_real_size_data()
    {
        QTest::addColumn<QString>("graph");
        QTest::addColumn<int>("quality");
        // Grain over a moving picture, one key frame: at low quality most of the picture stays still after a
        // frame drawn whole and drifts loose over the next few, so a window's frames run small at first (a
        // window's frames taken as the mean of the stretch's put it 15-22 % under at quality 30 and 40).
        const auto grainy = [](int width, int height) {
            return QStringLiteral("testsrc2=s=%1x%2:r=25:d=5[t];gradients=s=%1x%2:r=25:d=5:speed=0.03:seed=1:x0=0:y0=0:x1=%1:"
                                  "y1=%2:c0=0x2050b0:c1=0xd09030:nb_colors=2[g];[t][g]blend=all_mode=average,"
                                  "noise=alls=6:allf=t+u:all_seed=1")
                .arg(width)
                .arg(height);
        };
        for (const int quality : {40, 70, 100})
            QTest::addRow("grainy, quality %d", quality) << grainy(960, 540) << quality;
        QTest::newRow("grainy 1080p scaled down, quality 30") << grainy(1920, 1080) << 30;
        QTest::newRow("steady test card, quality 40") << QStringLiteral("testsrc2=s=960x540:r=25:d=5") << 40;
    }
    void lands_near_the_real_size()
    {
        QFETCH(QString, graph);
        QFETCH(int, quality);
        // One clip for each picture, made once.
        const QString clip = _dir.filePath(QStringLiteral("clip %1.mp4").arg(qHash(graph)));
        if (!QFileInfo::exists(clip))
            QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", graph, "-c:v", "libx264", "-preset", "fast", "-crf", "20",
                                    "-g", "250", "-pix_fmt", "yuv420p", clip}),
                     QString());
        ExportThread predicting(clip, _dir.filePath(QStringLiteral("sample.gif")), START, DURATION, at(quality));
        predicting.set_threads(2);
        predicting.set_predicting(true);
        const qint64 predicted = bytes_of(predicting);
        ExportThread whole(clip, _dir.filePath(QStringLiteral("whole.gif")), START, DURATION, at(quality));
        const qint64 real = bytes_of(whole);
        QVERIFY(predicted > 0 && real > 0);
        QVERIFY2(std::abs(double(real) / double(predicted) - 1) <= 0.15,
                 qPrintable(QStringLiteral("predicted %1, made %2").arg(predicted).arg(real)));
    }
};

QTEST_GUILESS_MAIN(TestSizePrediction)
#include "test_size_prediction.moc"
