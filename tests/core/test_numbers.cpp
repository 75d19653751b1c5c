// The shortest general form, fixed decimals and rounding halves to even.
#include "core/base/numbers.h"

#include <QTest>

// Runs three number-formatting and rounding helpers against tables of expected results. Qt Test
// calls the slot ending in _data first, then the slot it is named after once per row, which
// fetches the values by column name. The fetched types must match the column types exactly, hence
// the qint64 casts.
class TestNumbers : public QObject {
    Q_OBJECT

private slots:
    void general_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 30.0 << 6 << "30";
        // 30000/1001 is 29.97003 to seven digits; six give 29.9700, and the trailing zeros are
        // dropped.
        QTest::newRow("ntsc") << 30000.0 / 1001 << 6 << "29.97";
        QTest::newRow("film") << 24000.0 / 1001 << 6 << "23.976";
        QTest::newRow("film, four digits") << 24000.0 / 1001 << 4 << "23.98";
        QTest::newRow("near one") << 1.0000001 << 6 << "1";
        QTest::newRow("half") << 0.5 << 6 << "0.5";
        // The exponent, 6, is not below the six digits asked for, so the form turns to scientific.
        QTest::newRow("large") << 1234567.0 << 6 << "1.23457e+06";
        QTest::newRow("negative") << -2.25 << 6 << "-2.25";
    }
    void general()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QTEST(numbers::general(value, digits), "text");
    }

    void fixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("exact half down to even") << 1.25 << 1 << "1.2";
        QTest::newRow("exact half up to even") << 1.75 << 1 << "1.8";
        // The double nearest 0.35 lies slightly under it, so this is no tie and goes down; 3.45 is
        // stored slightly above and goes up.
        QTest::newRow("just below a half") << 0.35 << 1 << "0.3";
        QTest::newRow("just above a half") << 3.45 << 1 << "3.5";
        QTest::newRow("padded") << 1.5 << 2 << "1.50";
        QTest::newRow("no decimals") << 2.5 << 0 << "2";
        // The stored value lies a hair beyond -0.05, so it rounds away from zero.
        QTest::newRow("negative") << -0.05 << 1 << "-0.1";
        QTest::newRow("large") << 1e22 << 2 << "10000000000000000000000.00";
        QTest::newRow("largest") << 1.7976931348623157e308 << 1 << QString::number(1.7976931348623157e308, 'f', 1);
    }
    void fixed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QTEST(numbers::fixed(value, decimals), "text");
    }

    void round_half_even_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("rounded");
        QTest::newRow("0.5") << 0.5 << qint64(0);
        QTest::newRow("1.5") << 1.5 << qint64(2);
        QTest::newRow("2.5") << 2.5 << qint64(2);
        QTest::newRow("2.5000001") << 2.5000001 << qint64(3);
        // A tie between -1 and 0, and 0 is the even one.
        QTest::newRow("-0.5") << -0.5 << qint64(0);
        QTest::newRow("-1.5") << -1.5 << qint64(-2);
        QTest::newRow("-2.6") << -2.6 << qint64(-3);
        QTest::newRow("whole") << 7.0 << qint64(7);
    }
    void round_half_even()
    {
        QFETCH(double, value);
        QFETCH(qint64, rounded);
        QCOMPARE(qint64(numbers::round_half_even(value)), rounded);
    }
};

QTEST_APPLESS_MAIN(TestNumbers)
#include "test_numbers.moc"
