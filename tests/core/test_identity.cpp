// How the build identity is resolved from the baked record, the environment and the defaults.
#include "core/base/identity.h"

#include <QHash>
#include <QTest>

using identity::BuildRecord;

// Test table columns travel through Qt's metatype system, so the record type is declared here, at
// global scope and ahead of its use in addColumn and QFETCH.
Q_DECLARE_METATYPE(BuildRecord)

namespace {

using Env = QHash<QString, QString>;

// The lookup reads the hash in place of the process environment, so rows give the same result on
// any machine. A name that is not in the hash comes back as a null QString, which stands for an
// unset variable.
identity::Identity resolve_with(const BuildRecord& record, const Env& env)
{
    return identity::resolve(record, [&env](const char* name) { return env.value(QLatin1String(name)); });
}

// The third field is baked as an empty string, which is not the same as std::nullopt: a value is
// present, and it is empty.
const BuildRecord EXTERNAL_RECORD{QStringLiteral("external"), QStringLiteral("3.7.18"), QStringLiteral("")};

}  // namespace

class TestIdentity : public QObject {
    Q_OBJECT

private slots:
    void resolution_data()
    {
        QTest::addColumn<BuildRecord>("record");
        QTest::addColumn<Env>("env");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("repo");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("internal_flags");

        // These values differ from the ones in EXTERNAL_RECORD, so a leak from the environment
        // would show as channel internal, version 9.9 or token tok.
        const Env all_env{{"VELLUMO_CHANNEL", "internal"}, {"VELLUMO_VERSION", "9.9"}, {"VELLUMO_UPDATE_TOKEN", "tok"}};
        QTest::newRow("source tree, no environment")
            << BuildRecord{} << Env{} << "internal" << "2.7.25" << "Vellumo Internal" << "orvanedev/vellumo-internal"
            << "" << true;
        QTest::newRow("packaged external ignores the environment")
            << EXTERNAL_RECORD << all_env << "external" << "3.7.18" << "Vellumo" << "orvanedev/vellumo-releases" << ""
            << false;
        // Fields resolve one by one: with just the channel baked, the version still comes from the
        // environment (9.9), while the token stays empty although tok is offered.
        QTest::newRow("baked channel never takes a token from the environment")
            << BuildRecord{QStringLiteral("internal"), std::nullopt, std::nullopt} << all_env << "internal" << "9.9"
            << "Vellumo Internal" << "orvanedev/vellumo-internal" << "" << true;
        QTest::newRow("baked token is used")
            << BuildRecord{QStringLiteral("internal"), QStringLiteral("2.8"), QStringLiteral("secret")} << Env{}
            << "internal" << "2.8" << "Vellumo Internal" << "orvanedev/vellumo-internal" << "secret" << true;
        // The channel is trimmed and lower-cased before it is matched. With no version given, the
        // default follows the channel: 3.7.18 for external, 2.7.25 otherwise.
        QTest::newRow("environment external, capitalised and padded")
            << BuildRecord{} << Env{{"VELLUMO_CHANNEL", "  External \n"}} << "external" << "3.7.18" << "Vellumo"
            << "orvanedev/vellumo-releases" << "" << false;
        QTest::newRow("unknown word is kept, lower-cased, with internal names")
            << BuildRecord{} << Env{{"VELLUMO_CHANNEL", "Beta"}} << "beta" << "2.7.25" << "Vellumo Internal"
            << "orvanedev/vellumo-internal" << "" << true;
        // Unlike the channel, the version is taken as it stands, so " 4.0 " keeps its spaces.
        QTest::newRow("unbaked run reads version and token from the environment")
            << BuildRecord{} << Env{{"VELLUMO_VERSION", " 4.0 "}, {"VELLUMO_UPDATE_TOKEN", "tok"}} << "internal"
            << " 4.0 " << "Vellumo Internal" << "orvanedev/vellumo-internal" << "tok" << true;
        QTest::newRow("baked channel, version from the environment")
            << BuildRecord{QStringLiteral(" EXTERNAL"), std::nullopt, std::nullopt} << Env{{"VELLUMO_VERSION", "5.1"}}
            << "external" << "5.1" << "Vellumo" << "orvanedev/vellumo-releases" << "" << false;
    }

    void resolution()
    {
        QFETCH(BuildRecord, record);
        QFETCH(Env, env);
        const identity::Identity id = resolve_with(record, env);
        QTEST(id.CHANNEL, "channel");
        QTEST(id.APP_VERSION, "version");
        QTEST(id.APP_NAME, "name");
        QTEST(id.UPDATE_REPO, "repo");
        QTEST(id.UPDATE_TOKEN, "token");
        // QString compares null and empty as equal, so the token comparison above cannot tell them
        // apart; this check does.
        QVERIFY(!id.UPDATE_TOKEN.isNull());
        QFETCH(bool, internal_flags);
        QCOMPARE(id.BUNDLE_ID, internal_flags ? QStringLiteral("com.brightmoor.vellumo.internal")
                                              : QStringLiteral("com.brightmoor.vellumo"));
        // The comparison covers the order of the features as well as their values.
        const QList<std::pair<QString, bool>> expected{{"reelgrab", internal_flags}, {"refs", internal_flags},
                                                       {"updates", true},           {"ask_where", internal_flags},
                                                       {"cutdeck", internal_flags}};
        QCOMPARE(id.FEATURES.items(), expected);
        // This is the record's value before normalising: for " EXTERNAL" the space and capitals
        // remain here, while CHANNEL is "external".
        QCOMPARE(id._BAKED_CHANNEL, record.CHANNEL);
    }
};

QTEST_APPLESS_MAIN(TestIdentity)
#include "test_identity.moc"
