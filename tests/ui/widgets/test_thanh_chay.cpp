// The progress bar of the output column's foot: the filled share and its rounded left end.
#include "presentation/theme.h"
#include "support/pixels.h"
#include "ui/widgets/thanh_chay.h"

#include <QApplication>
#include <QTest>

using widgets::ThanhChay;

// The numeric rows read fraction() from a bar that is not shown, while the other checks let shot()
// render one and compare single pixels with theme colours. They rely on the style sheet that
// initTestCase() puts on the application before the first test.
class TestThanhChay : public QObject {
    Q_OBJECT

    QImage shot(int value, int minimum = 0, int maximum = 100)
    {
        QWidget holder;
        holder.resize(220, 40);
        auto* bar = new ThanhChay(&holder);
        // At 200 by 18 pixels one percent is two pixels wide and row 9 runs along the middle,
        // which the coordinates in the checks depend on.
        bar->setGeometry(10, 10, 200, 18);
        bar->setRange(minimum, maximum);
        bar->setValue(value);
        holder.show();
        // A window that isn't exposed in time yields a null image.
        if (!QTest::qWaitForWindowExposed(&holder))
            return {};
        return pixels::shot(*bar);
    }

private slots:
    void initTestCase() { qApp->setStyleSheet(theme::QSS()); }

    void fraction_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("fraction");
        QTest::newRow("37 %") << 0 << 100 << 37 << 0.37;
        // With minimum and maximum equal there is no span to divide by, so the share has to be 0.
        QTest::newRow("empty range") << 5 << 5 << 5 << 0.0;
        // The share counts from the minimum: (15 - 10) / (20 - 10) = 0.5.
        QTest::newRow("offset range") << 10 << 20 << 15 << 0.5;
        QTest::newRow("full") << 0 << 100 << 100 << 1.0;
    }
    void fraction()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        ThanhChay bar;
        bar.setRange(minimum, maximum);
        bar.setValue(value);
        QTEST(bar.fraction(), "fraction");
        QVERIFY(!bar.isTextVisible());
    }

    void empty_bar_is_only_the_track()
    {
        const QImage image = shot(0);
        const QRgb track = pixels::over(QColor(theme::BG), QColor(255, 255, 255, 31));
        QVERIFY(pixels::close_to(image.pixel(10, 9), track, 3));
        QVERIFY(pixels::close_to(image.pixel(190, 9), track, 3));
    }

    void one_percent_is_a_rounded_sliver()
    {
        const QImage image = shot(1);
        const QRgb accent = QColor(theme::ACCENT).rgb();
        // The 2-pixel fill follows the track's round end: coloured on the middle line, not in the corners.
        QVERIFY(qBlue(image.pixel(1, 9)) > qBlue(image.pixel(1, 0)) + 40);
        QVERIFY(!pixels::close_to(image.pixel(0, 0), accent, 40));
        QVERIFY(!pixels::close_to(image.pixel(1, 17), accent, 40));
        QVERIFY(!pixels::close_to(image.pixel(4, 9), accent, 40));  // and nothing beyond its share
    }

    void half_is_filled_with_the_accent()
    {
        const QImage image = shot(50);
        // Half of 200 pixels ends at x 100, so 60 lies in the fill and 140 on the bare track.
        QVERIFY(pixels::close_to(image.pixel(60, 9), QColor(theme::ACCENT).rgb(), 3));
        QVERIFY(!pixels::close_to(image.pixel(140, 9), QColor(theme::ACCENT).rgb(), 40));
    }
};

QTEST_MAIN(TestThanhChay)
#include "test_thanh_chay.moc"
