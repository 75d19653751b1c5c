// The region outline: covering its region, staying above the region's content, and its accent frame.
#include "presentation/theme.h"
#include "support/pixels.h"
#include "ui/widgets/vong_sang.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using widgets::VongSang;

namespace {

// Qt keeps child widgets in stacking order and raise() moves one to the end, so the last widget in
// the list is the one on top. Layouts are children too and are skipped. Null if there is no child
// widget.
QWidget* topmost(QWidget& parent)
{
    QWidget* last = nullptr;
    for (QObject* child : parent.children())
        if (child->isWidgetType())
            last = static_cast<QWidget*>(child);
    return last;
}

}  // namespace

class TestVongSang : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qApp->setStyleSheet(theme::QSS()); }

    void starts_hidden_and_ignores_the_mouse()
    {
        QWidget region;
        VongSang outline(&region);
        region.show();
        // Showing a parent also shows its children unless they were hidden explicitly, so the
        // outline has to hide itself when it is built.
        QVERIFY(!outline.isVisible());
        QVERIFY(outline.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(outline.focusPolicy(), Qt::NoFocus);
    }

    void covers_and_stays_above_the_region()
    {
        QWidget region;
        auto* rows = new QVBoxLayout(&region);
        rows->addWidget(new QLabel(QStringLiteral("first")));
        region.resize(300, 200);
        auto* outline = new VongSang(&region);
        region.show();
        outline->sang(true);
        QVERIFY(outline->isVisible());
        QCOMPARE(outline->geometry(), region.rect());
        QCOMPARE(topmost(region), outline);

        // The layout makes the new label a child of the region, which puts it at the end of the
        // list, above the outline. The outline has to raise itself at once, since no event loop
        // runs before the check.
        rows->addWidget(new QLabel(QStringLiteral("added later")));
        QCOMPARE(topmost(region), outline);
        region.resize(420, 260);
        QCOMPARE(outline->geometry(), QRect(0, 0, 420, 260));

        outline->sang(false);
        QVERIFY(!outline->isVisible());
    }

    void paints_an_accent_frame_and_nothing_inside()
    {
        QWidget region;
        region.resize(200, 120);
        auto* outline = new VongSang(&region);
        region.show();
        QVERIFY(QTest::qWaitForWindowExposed(&region));
        outline->sang(true);
        const QImage shot = pixels::shot(region);
        const QRgb accent = QColor(theme::ACCENT).rgb();
        // Read one pixel in from the edges; the last row is 119, so 118 mirrors 1 at the bottom.
        QVERIFY(pixels::close_to(shot.pixel(100, 1), accent, 12));   // top edge
        QVERIFY(pixels::close_to(shot.pixel(1, 60), accent, 12));    // left edge
        QVERIFY(pixels::close_to(shot.pixel(100, 118), accent, 12)); // bottom edge
        QVERIFY(pixels::close_to(shot.pixel(100, 60), QColor(theme::BG).rgb()));
        // The wide tolerance makes this negated check stricter: the corner may not even come near
        // the accent.
        QVERIFY(!pixels::close_to(shot.pixel(0, 0), accent, 60));   // rounded corner
    }
};

QTEST_MAIN(TestVongSang)
#include "test_vong_sang.moc"
