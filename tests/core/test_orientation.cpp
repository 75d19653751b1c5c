// Clips stored sideways, upside down or mirrored with a display matrix, as phones and editors write them:
// every picture the program makes is the stored one turned as the matrix says.
#include "core/av/media.h"
#include "support/clips.h"
#include "support/every_picture.h"

#include <QTemporaryDir>
#include <QTest>

class TestOrientation : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _stored;  // 160×96, red top-left corner, green top-right, on blue

    QString path(const QString& name) const { return _dir.filePath(name); }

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
        QTest::addColumn<int>("degrees");  // clockwise
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<QString>("turn");  // the same as ffmpeg filters on the stored pictures
        QTest::addColumn<QSize>("shown");
        QTest::newRow("none") << 0 << false << "null" << QSize(160, 96);
        QTest::newRow("90") << 90 << false << "transpose=clock" << QSize(96, 160);
        QTest::newRow("180") << 180 << false << "hflip,vflip" << QSize(160, 96);
        QTest::newRow("270") << 270 << false << "transpose=cclock" << QSize(96, 160);
        QTest::newRow("mirrored") << 0 << true << "hflip" << QSize(160, 96);
        QTest::newRow("90, mirrored") << 90 << true << "transpose=clock,hflip" << QSize(96, 160);
    }

    void pictures_are_shown_turned()
    {
        QFETCH(int, degrees);
        QFETCH(bool, mirror);
        QFETCH(QString, turn);
        QFETCH(QSize, shown);
        const QString clip = clips::displayed(
            _stored, path(QStringLiteral("quay %1%2°.mp4").arg(mirror ? "lật " : "").arg(degrees)), degrees, mirror);
        const QImage reference = every_picture::by_ffmpeg(clip, _dir.path(), turn, {"-noautorotate"});
        QCOMPARE(reference.size(), shown);
        QCOMPARE(every_picture::probed(clip), shown);
        // The red corner is where the turn puts it.
        const QString unlike = every_picture::first_unlike(every_picture::of(clip, _dir.path()), reference, 12.0);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }
};

QTEST_GUILESS_MAIN(TestOrientation)
#include "test_orientation.moc"
