// Sizes, durations and decimal commas as the user reads them.
#include "ui/formats.h"

#include <QTest>

// Runs three formatting functions over tables whose rows sit where rounding or the unit changes.
// Exact halves go to the even digit, and the decimal point is shown as a comma. The functions take
// plain values, so no application object is needed.
class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void vn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one dot") << "12.5 fps" << "12,5 fps";
        QTest::newRow("every dot") << "1.2.3" << "1,2,3";
        QTest::newRow("none") << "720p" << "720p";
    }
    void vn()
    {
        QFETCH(QString, text);
        QTEST(app::vn(text), "shown");
    }

    void human_size_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing") << qint64(0) << "0 KB";
        // 512 / 1024 is 0.5, which goes to the even 0; the next row's 1.5 goes to 2. Rounding
        // halves up would give 1 here.
        QTest::newRow("half a KiB, to even") << qint64(512) << "0 KB";
        QTest::newRow("one and a half KiB, to even") << qint64(1536) << "2 KB";
        QTest::newRow("512 KiB") << qint64(524288) << "512 KB";
        // The unit is chosen from the byte count before rounding: 1048575 is below one MiB, so
        // 1023.999 KB is shown as 1024 KB and not as 1,0 MB.
        QTest::newRow("a byte short of a MiB") << qint64(1048575) << "1024 KB";
        QTest::newRow("one MiB") << qint64(1048576) << "1,0 MB";
        QTest::newRow("3.4 MiB") << qint64(3565158) << "3,4 MB";
        // 1.25 and 1.75 are exact in binary, so they are true ties: 1,2 and 1,8.
        QTest::newRow("1.25 MiB exactly, to even") << qint64(1310720) << "1,2 MB";
        QTest::newRow("1.75 MiB exactly, to even") << qint64(1835008) << "1,8 MB";
        QTest::newRow("a byte short of a GiB") << qint64(1073741823) << "1024,0 MB";
        QTest::newRow("one GiB") << qint64(1073741824) << "1,00 GB";
        QTest::newRow("1.5 GiB") << qint64(1610612736) << "1,50 GB";
        QTest::newRow("1.125 GiB exactly, to even") << qint64(1207959552) << "1,12 GB";
    }
    void human_size()
    {
        QFETCH(qint64, bytes);
        QTEST(app::human_size(bytes), "shown");
    }

    void dur_text_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three seconds") << qint64(75) << 25.0 << "3,0 s";
        QTest::newRow("a tenth") << qint64(3) << 30.0 << "0,1 s";
        QTest::newRow("rate 0 counts as 25") << qint64(50) << 0.0 << "2,0 s";
        QTest::newRow("63 seconds") << qint64(63 * 25) << 25.0 << "1:03,0";
        // 3265 / 50 is 65.3 seconds: one minute and 5.3, padded to 05,3.
        QTest::newRow("minutes, padded rest") << qint64(3265) << 50.0 << "1:05,3";
        // 1799 frames at 29.97 per second last 60.03 seconds, hence one minute and 0,0.
        QTest::newRow("ntsc") << qint64(1799) << 30000.0 / 1001 << "1:00,0";
        QTest::newRow("many minutes") << qint64(30 * 60 * 25 + 25 * 12) << 25.0 << "30:12,0";
        // Rounded before the minutes are split off: never 59,9x shown as a 60 in the seconds.
        QTest::newRow("just under a minute") << qint64(1199) << 20.0 << "1:00,0";
        // 2399 / 20 is 119.95, rounded to 120.0 and then split into 2 minutes and 0,0. Splitting
        // first would leave 59.95 seconds beside 1 minute.
        QTest::newRow("just under two minutes") << qint64(2399) << 20.0 << "2:00,0";
        QTest::newRow("a quarter, to even") << qint64(1) << 4.0 << "0,2 s";
    }
    void dur_text()
    {
        QFETCH(qint64, frames);
        QFETCH(double, fps);
        QTEST(app::dur_text(frames, fps), "shown");
    }
};

QTEST_APPLESS_MAIN(TestFormats)
#include "test_formats.moc"
