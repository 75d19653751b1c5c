// The bar buttons: icon, tip and cursor, and the shadow that a pressed-in bar button drops.
#include "presentation/theme.h"
#include "ui/tool_buttons.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QTest>
#include <QToolButton>
#include <memory>

// Builds buttons through the two helpers and reads back what a user would meet: properties, icon
// pixels and the shadow effect. The plain button must have no effect and not be checkable, while
// the bar button gets both. The helpers are given no parent, so each test owns its button through
// a unique_ptr.
class TestToolButtons : public QObject {
    Q_OBJECT

private slots:
    void tool_button()
    {
        std::unique_ptr<QToolButton> button(app::tool_button(QStringLiteral("search"), QStringLiteral("Fit"), 18));
        QCOMPARE(button->iconSize(), QSize(18, 18));
        QCOMPARE(button->toolTip(), QStringLiteral("Fit"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Fit"));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!button->isCheckable());
        // No effect at all here, unlike a bar button, whose shadow exists even while it is
        // switched off.
        QVERIFY(!button->graphicsEffect());
        // The drawn icon with its states: dim at rest, bright under the pointer, accent when checked.
        const auto inks = [&](QIcon::Mode mode, QIcon::State state, QLatin1StringView colour) {
            // A pixel ratio of 2 draws the 18-point icon at up to 36 by 36 pixels, so thin strokes
            // have fully opaque pixels to sample.
            const QImage image = button->icon().pixmap(QSize(18, 18), 2, mode, state).toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) == 255)
                        return QColor(image.pixel(x, y)) == QColor(colour);
            // The first opaque pixel decides, since half-transparent edges do not give the exact
            // colour. An icon without one counts as a mismatch.
            return false;
        };
        QVERIFY(inks(QIcon::Normal, QIcon::Off, theme::TEXT_DIM));
        QVERIFY(inks(QIcon::Active, QIcon::Off, theme::TEXT));
        QVERIFY(inks(QIcon::Normal, QIcon::On, theme::ACCENT));
    }

    void bar_button_shadow()
    {
        std::unique_ptr<QToolButton> button(
            app::bar_button(QStringLiteral("wand"), QStringLiteral("Adjust"), 15, true));
        QCOMPARE(button->objectName(), QStringLiteral("BarTool"));
        QVERIFY(button->isCheckable());
        // The button owns the effect, so this pointer is good as long as the button lives.
        auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(button->graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(shadow->blurRadius(), 3.0);
        QCOMPARE(shadow->offset(), QPointF(0, 1));
        QCOMPARE(shadow->color(), QColor(0, 0, 0, 43));
        QVERIFY(shadow->isEnabled());
        button->show();
        QTest::mouseClick(button.get(), Qt::LeftButton);
        QVERIFY(button->isChecked());
        QVERIFY(!shadow->isEnabled());
        // setChecked() emits no clicked signal, so the shadow has to follow the checked state
        // itself.
        button->setChecked(false);
        QVERIFY(shadow->isEnabled());
    }
};

QTEST_MAIN(TestToolButtons)
#include "test_tool_buttons.moc"
