// The progress pill and its spinner: labels, width following the content, the turning and its painting.
#include "presentation/theme.h"
#include "support/pixels.h"
#include "ui/widgets/the_dang_chay.h"
#include "ui/widgets/vong_quay.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QTest>

using widgets::TheDangChay;
using widgets::VongQuay;

// The pill is checked through its public labels and its width, the spinner through angle(),
// turning() and a rendered image. The spinner starts and stops with its visibility, so the tests
// drive it by showing and hiding the window that holds it.
class TestTheDangChay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qApp->setStyleSheet(theme::QSS()); }

    void layout_of_the_pill()
    {
        TheDangChay pill;
        QCOMPARE(pill.objectName(), QStringLiteral("Pill"));
        QCOMPARE(pill.height(), TheDangChay::CAO);
        QVERIFY(pill.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(pill.lbl->objectName(), QStringLiteral("PillText"));
        QCOMPARE(pill.lbl_so->objectName(), QStringLiteral("PillStat"));
        QCOMPARE(pill.vong->size(), QSize(16, 16));
        QCOMPARE(pill.layout()->contentsMargins(), QMargins(12, 0, 14, 0));
        QCOMPARE(pill.layout()->spacing(), 10);
    }

    void number_shows_only_when_given()
    {
        TheDangChay pill;
        pill.show();
        pill.dat(QStringLiteral("Processing"));
        QVERIFY(!pill.lbl_so->isVisible());
        // The width without a number is the baseline: adding the number has to widen the pill, and
        // taking it away has to bring back exactly this width.
        const int bare = pill.width();
        pill.dat(QStringLiteral("Processing"), QStringLiteral("37%"));
        QVERIFY(pill.lbl_so->isVisible());
        QCOMPARE(pill.lbl_so->text(), QStringLiteral("37%"));
        QVERIFY(pill.width() > bare);
        // Leaving out the second argument must also clear what the previous call showed.
        pill.dat(QStringLiteral("Processing"));
        QCOMPARE(pill.width(), bare);
    }

    void spinner_turns_only_while_shown()
    {
        QWidget holder;
        auto* spinner = new VongQuay(&holder);
        QVERIFY(!spinner->turning());
        holder.show();
        QVERIFY(spinner->turning());
        QCOMPARE(spinner->angle(), 0);
        // Reaching 60 takes two steps; the macro keeps the event loop running while it waits, so
        // the timer can fire.
        QTRY_VERIFY(spinner->angle() >= 60);  // 30 degrees every 60 ms
        // The number of steps taken by now is uncertain, so only the multiple of the step is
        // checked.
        QCOMPARE(spinner->angle() % VongQuay::BUOC, 0);
        holder.hide();
        QVERIFY(!spinner->turning());
        const int stopped = spinner->angle();
        // 150 ms would hold two more 60 ms steps if the timer still ran.
        QTest::qWait(150);
        QCOMPARE(spinner->angle(), stopped);
    }

    void spinner_paints_a_faint_ring_and_a_bright_arc()
    {
        QWidget holder;
        holder.resize(40, 40);
        auto* spinner = new VongQuay(&holder);
        spinner->move(10, 10);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        holder.hide();  // hold the angle at 0: the arc runs clockwise from twelve o'clock to about four
        const QImage shot = pixels::shot(*spinner);
        const QRgb bg = QColor(theme::BG).rgb();
        const int top = qRed(shot.pixel(8, 2));     // twelve o'clock, on the arc
        const int right = qRed(shot.pixel(13, 8));  // three o'clock, on the arc
        const int left = qRed(shot.pixel(2, 8));    // nine o'clock, ring only
        QVERIFY2(top > 150 && right > 150, qPrintable(QStringLiteral("%1 %2").arg(top).arg(right)));
        // The ring has to stand out from the background by more than 4 levels and still stay well
        // under the arc's 150.
        QVERIFY(left > qRed(bg) + 4 && left < 120);
        QVERIFY(pixels::close_to(shot.pixel(8, 8), bg));  // the middle stays empty
    }
};

QTEST_MAIN(TestTheDangChay)
#include "test_the_dang_chay.moc"
