// The sort button: its starting key, its menu of checkable orders, and what choosing one does.
#include "ui/widgets/nut_sort.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using widgets::NutSort;

namespace {

// Builds sort buttons from one shared list of key and label pairs, then drives them through their
// menu actions or through dat_khoa. After a change the tests look at the places that must agree:
// currentData, the check marks read by checks(), and the tool tip. A signal spy tells the two
// routes apart, since a choice from the menu is announced and a key set in code is not. The order
// of the pairs matters, because the first is the fallback and the tests address actions by
// position.
const NutSort::Items ORDERS{{QStringLiteral("added"), QStringLiteral("Date added")},
                            {QStringLiteral("name"), QStringLiteral("Name")},
                            {QStringLiteral("size"), QStringLiteral("Size")}};

// The marks in menu order, so a comparison with a whole list also catches a second mark left
// behind.
QList<bool> checks(const NutSort& button)
{
    QList<bool> marks;
    for (const QAction* action : button.menu()->actions())
        marks << action->isChecked();
    return marks;
}

}  // namespace

class TestNutSort : public QObject {
    Q_OBJECT

private slots:
    void starting_key_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("tip");
        QTest::newRow("known") << "name" << "name" << "Sort · Name";
        // A key that is in no item falls back to the first one, here "added", and so does an empty
        // key.
        QTest::newRow("unknown") << "colour" << "added" << "Sort · Date added";
        QTest::newRow("empty") << "" << "added" << "Sort · Date added";
    }
    void starting_key()
    {
        QFETCH(QString, given);
        NutSort button(ORDERS, given, QStringLiteral("Sort"));
        // QTEST compares with the table column of that name, so the column needs no QFETCH.
        QTEST(button.currentData(), "current");
        QTEST(button.toolTip(), "tip");
        QTEST(button.accessibleName(), "tip");
        QCOMPARE(button.objectName(), QStringLiteral("SortBtn"));
        QCOMPARE(button.size(), QSize(28, 28));
        QCOMPARE(button.popupMode(), QToolButton::InstantPopup);
        QCOMPARE(button.menu()->actions().size(), 3);
    }

    void without_items_the_tip_is_the_stem()
    {
        NutSort button({}, QStringLiteral("name"), QStringLiteral("Sort"), 34);
        // With no items there is no first entry to fall back to, so the given "name" is dropped
        // and the key is empty.
        QCOMPARE(button.currentData(), QString());
        QCOMPARE(button.toolTip(), QStringLiteral("Sort"));
        QCOMPARE(button.size(), QSize(34, 34));
    }

    void choosing_from_the_menu()
    {
        NutSort button(ORDERS, QStringLiteral("name"), QStringLiteral("Sort"));
        QSignalSpy changes(&button, &NutSort::doi);
        QCOMPARE(checks(button), (QList<bool>{false, true, false}));

        // The current order again: its mark stays and nothing is said.
        button.menu()->actions()[1]->trigger();
        QCOMPARE(changes.count(), 0);
        // Triggering a lone checkable action would toggle it off; the chosen order must keep its
        // mark instead.
        QCOMPARE(checks(button), (QList<bool>{false, true, false}));

        button.menu()->actions()[2]->trigger();
        QCOMPARE(changes.count(), 1);
        // The signal carries the new key, not the label shown in the menu.
        QCOMPARE(changes.first().first().toString(), QStringLiteral("size"));
        QCOMPARE(button.currentData(), QStringLiteral("size"));
        QCOMPARE(checks(button), (QList<bool>{false, false, true}));
        QCOMPARE(button.toolTip(), QStringLiteral("Sort · Size"));
    }

    void setting_the_key_in_code_is_quiet()
    {
        NutSort button(ORDERS, QStringLiteral("name"), QStringLiteral("Sort"));
        QSignalSpy changes(&button, &NutSort::doi);
        button.dat_khoa(QStringLiteral("added"));
        QCOMPARE(button.currentData(), QStringLiteral("added"));
        QCOMPARE(checks(button), (QList<bool>{true, false, false}));
        QCOMPARE(button.toolTip(), QStringLiteral("Sort · Date added"));
        button.dat_khoa(QStringLiteral("colour"));
        // "colour" matches no item, so "added" remains current.
        QCOMPARE(button.currentData(), QStringLiteral("added"));
        // One count at the end covers both calls, the accepted key and the unknown one.
        QCOMPARE(changes.count(), 0);
    }
};

QTEST_MAIN(TestNutSort)
#include "test_nut_sort.moc"
