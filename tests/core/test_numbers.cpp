// The shortest general form and rounding halves to even.
#include "core/numbers.h"

#include <QTest>

class TestNumbers : public QObject {
    Q_OBJECT

private slots:
    void general_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 30.0 << 6 << "30";
        QTest::newRow("ntsc") << 30000.0 / 1001 << 6 << "29.97";
        QTest::newRow("film") << 24000.0 / 1001 << 6 << "23.976";
        QTest::newRow("film, four digits") << 24000.0 / 1001 << 4 << "23.98";
        QTest::newRow("near one") << 1.0000001 << 6 << "1";
        QTest::newRow("half") << 0.5 << 6 << "0.5";
        QTest::newRow("large") << 1234567.0 << 6 << "1.23457e+06";
        QTest::newRow("negative") << -2.25 << 6 << "-2.25";
    }
    void general()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QTEST(numbers::general(value, digits), "text");
    }

    void round_half_even_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("rounded");
        QTest::newRow("0.5") << 0.5 << qint64(0);
        QTest::newRow("1.5") << 1.5 << qint64(2);
        QTest::newRow("2.5") << 2.5 << qint64(2);
        QTest::newRow("2.5000001") << 2.5000001 << qint64(3);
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
