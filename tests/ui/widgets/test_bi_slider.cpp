// The bipolar slider's painting: the accent bar from 0 to the handle, and the mark at 0.
#include "presentation/theme.h"
#include "support/pixels.h"
#include "ui/widgets/bi_slider.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using widgets::BiSlider;

namespace {

constexpr int W = 201;
constexpr int H = 28;

// A slider of range -100..100 at `value` on a holder of the window colour, as it shows there.
QImage painted(int value, bool enabled = true)
{
    QWidget holder;
    holder.resize(W + 20, H + 20);
    auto* slider = new BiSlider(Qt::Horizontal, &holder);
    slider->setObjectName(QStringLiteral("Bi"));
    slider->setRange(-100, 100);
    slider->setValue(value);
    slider->setEnabled(enabled);
    slider->setGeometry(10, 10, W, H);
    holder.show();
    return pixels::shot(*slider);
}

bool accent(QRgb pixel)
{
    return pixels::close_to(pixel, QColor(theme::ACCENT).rgb(), 6);
}

int accent_pixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += accent(image.pixel(x, y));
    return count;
}

// The mark at 0 above the track: white at alpha 90 over the window colour.
QRgb mark()
{
    return pixels::over(QColor(theme::BG), QColor(255, 255, 255, 90));
}

}  // namespace

class TestBiSlider : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qApp->setStyleSheet(theme::QSS()); }

    void handle_centre()
    {
        BiSlider slider;
        slider.setRange(-100, 100);
        slider.resize(214, H);
        slider.setValue(-100);
        QCOMPARE(slider.handle_centre(), 7.0);
        slider.setValue(100);
        QCOMPARE(slider.handle_centre(), 207.0);
        slider.setValue(-20);
        QCOMPARE(slider.handle_centre(), 7 + 0.4 * 200);
        slider.setRange(5, 5);
        QCOMPARE(slider.handle_centre(), 107.0);
    }

    void at_zero_no_bar_shows()
    {
        // The mark lies on the handle, which sits on it at 0.
        QCOMPARE(accent_pixels(painted(0)), 0);
        QVERIFY(accent_pixels(painted(10)) > 0);
    }

    void at_minus_twenty_the_bar_runs_left_to_the_handle()
    {
        const QImage image = painted(-20);
        BiSlider probe;
        probe.setRange(-100, 100);
        probe.setValue(-20);
        probe.resize(W, H);
        const int handle = int(probe.handle_centre());
        const int cy = H / 2;
        // Between the handle's edge and the centre: accent; right of the centre: the plain groove.
        for (int x = handle + BiSlider::NAM / 2 + 1; x < W / 2 - 1; ++x)
            QVERIFY2(accent(image.pixel(x, cy)), qPrintable(QStringLiteral("x %1").arg(x)));
        for (int x = W / 2 + 2; x < W - 10; ++x)
            QVERIFY(!accent(image.pixel(x, cy)));
        // Nothing left of the handle.
        for (int x = 0; x < handle - BiSlider::NAM / 2 - 1; ++x)
            QVERIFY(!accent(image.pixel(x, cy)));
        // The mark at 0 runs 5 pixels above and below the centre, over the window colour off the track.
        QVERIFY(pixels::close_to(image.pixel(W / 2, cy - 5), mark(), 3));
        QVERIFY(pixels::close_to(image.pixel(W / 2, cy + 4), mark(), 3));
        QVERIFY(pixels::close_to(image.pixel(W / 2, cy - 6), QColor(theme::BG).rgb(), 1));
        QVERIFY(pixels::close_to(image.pixel(W / 2 + 1, cy - 5), QColor(theme::BG).rgb(), 1));
    }

    void disabled_shows_no_bar()
    {
        const QImage image = painted(-60, false);
        QCOMPARE(accent_pixels(image), 0);
        QVERIFY(pixels::close_to(image.pixel(W / 2, H / 2 - 5), mark(), 3));
    }
};

QTEST_MAIN(TestBiSlider)
#include "test_bi_slider.moc"
