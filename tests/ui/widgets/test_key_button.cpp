// The button with a key hint: its size and the centring of icon, text and hint as one group.
#include "presentation/theme.h"
#include "support/pixels.h"
#include "ui/widgets/key_button.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <cmath>

using widgets::KeyButton;

namespace {

constexpr int W = 180;
constexpr int H = 28;

struct Ink {
    int left = -1;
    int right = -1;
    int brightest = 0;  // the largest channel over the window colour, right of `from`
};

// The columns where anything but the window colour shows.
Ink ink(const QImage& image, int from = 0)
{
    const int bg = QColor(theme::BG).red();
    Ink found;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            const int lift = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) - bg;
            if (lift > 24) {
                if (found.left < 0)
                    found.left = x;
                found.right = x;
            }
            if (x >= from)
                found.brightest = std::max(found.brightest, lift);
        }
    }
    return found;
}

// A solid square, so that the icon's ink fills its whole box.
QIcon square()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor(theme::AMBER));
    return QIcon(pixmap);
}

struct Shown {
    explicit Shown(bool with_icon, const QString& hint, bool enabled = true)
    {
        holder.resize(W + 20, H + 20);
        button = new KeyButton(hint, 10, QColor(255, 255, 255, 102), &holder);
        button->setText(QStringLiteral("Set IN"));
        if (with_icon) {
            button->setIcon(square());
            button->setIconSize(QSize(16, 16));
        }
        button->setEnabled(enabled);
        button->setGeometry(10, 10, W, H);
        holder.show();
    }

    QImage image() { return pixels::shot(*button); }

    // Where the group starts when centred, from the widths the button's fonts give.
    double group_left() const
    {
        double content = QFontMetricsF(button->font()).horizontalAdvance(button->text());
        if (!button->icon().isNull())
            content += 16 + KeyButton::GAP;
        if (!button->hint().isEmpty()) {
            QFont hint_font = button->font();
            hint_font.setPixelSize(10);
            content += KeyButton::GAP + QFontMetricsF(hint_font).horizontalAdvance(button->hint());
        }
        return (W - content) / 2;
    }

    QWidget holder;
    KeyButton* button = nullptr;
};

}  // namespace

class TestKeyButton : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qApp->setStyleSheet(theme::QSS()); }

    void the_hint_widens_the_size_hint()
    {
        KeyButton button(QStringLiteral("⌥X"), 11, QColor(255, 255, 255, 179));
        button.setText(QStringLiteral("Clear"));
        button.setIcon(square());
        button.setIconSize(QSize(16, 16));
        const int with_hint = button.sizeHint().width();
        QFont hint_font = button.font();
        hint_font.setPixelSize(11);
        const double hint_w = KeyButton::GAP + QFontMetricsF(hint_font).horizontalAdvance(QStringLiteral("⌥X"));
        button.set_hint(QString());
        const int without = button.sizeHint().width();
        QVERIFY2(std::abs(with_hint - without - hint_w) <= 1,
                 qPrintable(QStringLiteral("%1 - %2 vs %3").arg(with_hint).arg(without).arg(hint_w)));
        // The style adds the sheet's padding around the content.
        const double text_w = QFontMetricsF(button.font()).horizontalAdvance(button.text());
        QVERIFY(without >= int(16 + KeyButton::GAP + text_w));
    }

    void the_group_is_centred_data()
    {
        QTest::addColumn<bool>("with_icon");
        QTest::addColumn<QString>("hint");
        QTest::newRow("icon and text") << true << "";
        QTest::newRow("icon, text and hint") << true << "I";
        QTest::newRow("text and hint") << false << "⌥X";
    }
    void the_group_is_centred()
    {
        QFETCH(bool, with_icon);
        QFETCH(QString, hint);
        Shown shown(with_icon, hint);
        const Ink found = ink(shown.image());
        const double left = shown.group_left();
        if (with_icon)
            QVERIFY2(std::abs(found.left - left) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(found.left).arg(left)));
        // Glyph side bearings keep text ink a pixel or two inside its advance.
        QVERIFY2(std::abs((found.left + found.right + 1) / 2.0 - W / 2.0) <= 2.5,
                 qPrintable(QStringLiteral("ink %1..%2").arg(found.left).arg(found.right)));
    }

    void a_disabled_button_halves_its_hint()
    {
        Shown enabled(true, QStringLiteral("I"));
        Shown disabled(true, QStringLiteral("I"), false);
        // The hint is the rightmost ink; only it lies beyond the text's advance.
        const int hint_from = int(std::ceil(enabled.group_left() + 16 + KeyButton::GAP +
                                            QFontMetricsF(enabled.button->font()).horizontalAdvance(
                                                enabled.button->text()))) + 1;
        const double lit = ink(enabled.image(), hint_from).brightest;
        const double dimmed = ink(disabled.image(), hint_from).brightest;
        QVERIFY(lit > 40);
        QVERIFY2(std::abs(dimmed / lit - 0.5) < 0.1, qPrintable(QStringLiteral("%1 / %2").arg(dimmed).arg(lit)));
    }
};

QTEST_MAIN(TestKeyButton)
#include "test_key_button.moc"
