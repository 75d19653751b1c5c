// Clips stored sideways or upside down with a display rotation, as phones write them: every picture the
// program makes is the one the ffmpeg tool shows, turned the same way.
#include "core/export_thread.h"
#include "core/media.h"
#include "support/clips.h"
#include "support/gif_reader.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestOrientation : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _stored;  // 160×96, red top-left corner, green top-right, on blue

    QString path(const QString& name) const { return _dir.filePath(name); }

    // The stored clip with a display rotation of `degrees`.
    QString rotated(int degrees)
    {
        const QString clip = path(QStringLiteral("quay %1°.mp4").arg(degrees));
        const QString failure = clips::ffmpeg({"-i", _stored, "-c", "copy", "-metadata:s:v:0",
                                               QStringLiteral("rotate=%1").arg(degrees), clip});
        if (!failure.isEmpty())
            qFatal("%s", qPrintable(failure));
        return clip;
    }

    // The first picture as the ffmpeg tool displays it.
    QImage shown_by_ffmpeg(const QString& clip)
    {
        const QString png = clip + QStringLiteral(".png");
        const QString failure = clips::ffmpeg({"-i", clip, "-frames:v", "1", png});
        if (!failure.isEmpty())
            qFatal("%s", qPrintable(failure));
        return QImage(png).convertToFormat(QImage::Format_RGB888);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _stored = path(QStringLiteral("stored.mp4"));
        const QString failure = clips::ffmpeg(
            {"-f", "lavfi", "-i",
             "color=blue:s=160x96:r=25:d=0.4,drawbox=x=0:y=0:w=40:h=24:color=red:t=fill,"
             "drawbox=x=120:y=0:w=40:h=24:color=lime:t=fill",
             "-c:v", "libx264", "-pix_fmt", "yuv420p", _stored});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void pictures_are_shown_turned_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("none") << 0 << QSize(160, 96);
        QTest::newRow("90") << 90 << QSize(96, 160);
        QTest::newRow("180") << 180 << QSize(160, 96);
        QTest::newRow("270") << 270 << QSize(96, 160);
    }

    void pictures_are_shown_turned()
    {
        QFETCH(int, degrees);
        QFETCH(QSize, shown);
        const QString clip = rotated(degrees);
        const QImage reference = shown_by_ffmpeg(clip);
        QCOMPARE(reference.size(), shown);

        const media::MediaInfo info = media::probe(clip);
        QCOMPARE(QSize(info.width, info.height), shown);

        const QImage frame = media::frame_image(clip, media::probe_pts(clip), 0, info.fps);
        QCOMPARE(frame.size(), shown);
        QVERIFY2(clips::mean_difference(frame, reference) < 3.0,
                 qPrintable(QString::number(clips::mean_difference(frame, reference))));

        // The export scales the turned picture: a GIF at half the displayed size looks the same.
        const QSize half = shown / 2;
        encoder::Settings settings;
        settings.fps = 25;
        settings.width = half.width();
        settings.height = half.height();
        settings.quality = 80;
        const QString gif_path = path(QStringLiteral("quay %1°.gif").arg(degrees));
        ExportThread job(clip, gif_path, 0.0, 0.2, settings);
        QSignalSpy done(job.sig(), &ExportSignals::done);
        job.run();
        QCOMPARE(done.count(), 1);
        const gif_reader::Gif gif = gif_reader::read(gif_path);
        QVERIFY(!gif.frames.isEmpty());
        QCOMPARE(gif.frames.first().size(), half);
        const QImage expected = reference.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY2(clips::mean_difference(gif.frames.first(), expected) < 12.0,
                 qPrintable(QString::number(clips::mean_difference(gif.frames.first(), expected))));
    }
};

QTEST_GUILESS_MAIN(TestOrientation)
#include "test_orientation.moc"
