// Preset cards: texts and layouts, the selected and dimmed looks, clicks.
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/pixels.h"
#include "ui/widgets/preset_card.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using widgets::PresetCard;

namespace {

// Builds cards from the second entry of encoder::PRESETS and checks them in the boxed and the row
// layout. The index handed to a card is separate from the preset: it only yields the shortcut
// number, so the same preset can appear under "2", "3" or none. Presses are observed through a spy
// on picked, which carries the preset's id, "hd" here. Looks are checked through label palettes
// and one background pixel, after set_on or set_off has restyled the card.
const encoder::Preset& medium()
{
    return encoder::PRESETS[1];
}

// The sheet's text colour ends up in the label's palette when the style is applied, so it can be
// read without searching for glyph pixels.
QColor text_colour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

}  // namespace

class TestPresetCard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qApp->setStyleSheet(theme::QSS()); }

    void boxed_card()
    {
        PresetCard card(medium(), 1, nullptr, true);
        QCOMPARE(card.objectName(), QStringLiteral("Preset"));
        QCOMPARE(card.height(), PresetCard::BOX_H);
        QCOMPARE(card.lbl_title->text(), i18n::t(QStringLiteral("preset.medium")));
        QCOMPARE(card.lbl_spec->text(), QStringLiteral("720p · 12,5 fps"));
        // The number in brackets is the index plus one: index 1 gives "(2)". In this layout the
        // tip is where the key appears, as the key label stays empty.
        QCOMPARE(card.toolTip(), i18n::t(QStringLiteral("preset.medium_note")) + QStringLiteral("  (2)"));
        QVERIFY(card.lbl_key->text().isEmpty());
        // A child of a window that is not shown is never visible, so without this the next check
        // would pass for any card.
        card.show();
        QVERIFY(!card.lbl_key->isVisible());
        QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
    }

    void row_card_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::newRow("third") << 2 << "3";
        // An index of -1 stands for no shortcut, so the label is empty rather than "0".
        QTest::newRow("without an index") << -1 << "";
    }
    void row_card()
    {
        QFETCH(int, index);
        PresetCard card(medium(), index);
        QCOMPARE(card.height(), PresetCard::ROW_H);
        QTEST(card.lbl_key->text(), "key");
        QCOMPARE(card.toolTip(), i18n::t(QStringLiteral("preset.medium_note")));
    }

    void a_press_of_any_button_picks_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
    }
    void a_press_of_any_button_picks()
    {
        QFETCH(Qt::MouseButton, button);
        PresetCard card(medium(), 1, nullptr, true);
        card.show();
        QSignalSpy picks(&card, &PresetCard::picked);
        // Only a press is sent, with no release, so the pick must happen on the way down.
        QTest::mousePress(&card, button, {}, QPoint(20, 20));
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.first().first().toString(), QStringLiteral("hd"));
    }

    void an_off_card_ignores_clicks()
    {
        PresetCard card(medium(), 1, nullptr, true);
        card.show();
        QSignalSpy picks(&card, &PresetCard::picked);
        card.set_off(true);
        QCOMPARE(card.cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(picks.count(), 0);

        // The same value again changes nothing, not even a cursor set in between.
        card.setCursor(Qt::WaitCursor);
        // Had the call restyled the card again, the wait cursor would have been replaced by the
        // arrow.
        card.set_off(true);
        QCOMPARE(card.cursor().shape(), Qt::WaitCursor);

        card.set_off(false);
        QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, 20));
        // The total over both clicks is one: the first was ignored, and the second counts once for
        // its press and release together.
        QCOMPARE(picks.count(), 1);
    }

    void on_and_off_restyle_the_card_and_its_labels()
    {
        QWidget holder;
        holder.resize(200, 100);
        auto* card = new PresetCard(medium(), 0, &holder, true);
        card->setGeometry(10, 10, 160, PresetCard::BOX_H);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        // Far enough in to miss the border, and close enough to the corner to miss the labels, so
        // only the background is sampled.
        const QPoint corner_inside(6, 6);
        QCOMPARE(text_colour(card->lbl_spec), QColor(theme::TEXT_DIM));

        card->set_on(true);
        QCOMPARE(text_colour(card->lbl_spec), QColor(theme::TEXT));
        QVERIFY(pixels::close_to(pixels::at(*card, corner_inside),
                                 pixels::over(QColor(theme::BG), QColor(theme::ACCENT), 0.18)));

        // Selection is cleared first, so that the dimmed look is measured by itself.
        card->set_on(false);
        card->set_off(true);
        QCOMPARE(text_colour(card->lbl_title), QColor(theme::TEXT_FAINT));
        QCOMPARE(text_colour(card->lbl_spec), QColor(theme::TEXT_FAINT));
        QVERIFY(pixels::close_to(pixels::at(*card, corner_inside),
                                 pixels::over(QColor(theme::BG), Qt::white, 0.05)));
    }
};

QTEST_MAIN(TestPresetCard)
#include "test_preset_card.moc"
