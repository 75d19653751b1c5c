// Battery or mains, read from a power-supply class folder laid out as the kernel lays out its own.
#include "platform/power.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One supply: its folder and attribute files ("type=Battery", "status=Discharging", …).
void supply(const QDir& root, const QString& name, const QStringList& attributes)
{
    root.mkpath(name);
    for (const QString& attribute : attributes) {
        // "type=Battery" becomes a file named "type" holding "Battery" and a newline. The value is
        // everything after the first equals sign.
        QFile file(root.filePath(name + QLatin1Char('/') + attribute.section(QLatin1Char('='), 0, 0)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(attribute.section(QLatin1Char('='), 1).toLatin1() + '\n');
    }
}

}  // namespace

class TestPower : public QObject {
    Q_OBJECT

private slots:
    void on_battery_data()
    {
        QTest::addColumn<QStringList>("supplies");  // "name:attr=value,attr=value"
        QTest::addColumn<bool>("battery");
        QTest::newRow("a desktop: no supply") << QStringList{} << false;
        QTest::newRow("laptop unplugged")
            << QStringList{"AC:type=Mains,online=0", "BAT0:type=Battery,scope=System,status=Discharging"} << true;
        QTest::newRow("laptop charging")
            << QStringList{"AC:type=Mains,online=1", "BAT0:type=Battery,status=Charging"} << false;
        QTest::newRow("laptop full on mains")
            << QStringList{"ADP1:type=Mains,online=1", "BAT0:type=Battery,status=Full"} << false;
        // This supply's own name holds a colon, so the row only works because the name is cut at
        // the last colon. The battery is discharging here, yet an online USB supply still counts
        // as mains.
        QTest::newRow("power over USB-C")
            << QStringList{"ucsi-source-psy-USBC000:001:type=USB,online=1", "BAT1:type=Battery,status=Discharging"}
            << false;
        // The scope tells the two kinds of battery apart: Device is a peripheral's own and must
        // not count, while System, or no scope at all as in the next row, is the computer's.
        QTest::newRow("a wireless mouse's battery on a desktop")
            << QStringList{"hidpp_battery_0:type=Battery,scope=Device,status=Discharging"} << false;
        QTest::newRow("battery without a charger entry")
            << QStringList{"BAT0:type=Battery,status=Discharging"} << true;
    }

    void on_battery()
    {
        QFETCH(QStringList, supplies);
        QFETCH(bool, battery);
#ifndef Q_OS_LINUX
        QSKIP("read from the kernel's power-supply class on Linux only");
#endif
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const QString& entry : supplies) {
            // For the USB-C row this gives the name "ucsi-source-psy-USBC000:001" and the
            // attributes "type=USB" and "online=1".
            supply(QDir(root.path()), entry.section(QLatin1Char(':'), 0, -2), entry.section(QLatin1Char(':'), -1).split(QLatin1Char(',')));
            // A failed QVERIFY inside supply() returns from that helper only, so the failure is
            // checked here before a half-built folder is read.
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(power::on_battery(root.path()), battery);
    }

    void a_missing_folder_is_no_battery()
    {
        QVERIFY(!power::on_battery(QStringLiteral("/nonexistent/power_supply")));
    }
};

QTEST_GUILESS_MAIN(TestPower)
#include "test_power.moc"
