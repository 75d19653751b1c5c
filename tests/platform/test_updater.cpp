// The updater against real HTTP and HTTPS servers on 127.0.0.1, its bundle checks on plists the test
// writes, the swap script run by bash with stand-ins for open and xattr, and its pure readers.
#include "core/base/error.h"
#include "platform/settings.h"
#include "platform/updater.h"
#include "platform/updater_internal.h"
#include "support/clips.h"
#include "support/http_server.h"
#include "support/standin.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <plist/plist.h>

// Exercises the updater from version comparison through download, bundle checks and installation
// to the final swap of bundles. Most cases follow one path: a test builds its input in a temporary
// folder or a local server, calls the updater inside failure_of, then compares the text it gets
// back, so success and failure are checked the same way. The network tests also read the server's
// request log to prove which headers were sent or that nothing was sent. The tests share one
// temporary folder and one set of certificates, which must exist before the first TLS server
// starts. Settings and TMPDIR are state of the whole process, so each test that depends on them
// sets its own starting value.
Q_DECLARE_METATYPE(http::Response)

using updater::Feed;
using updater::Release;

namespace {

// The default notes carry spaces and a line break on purpose: the rows expect plain "notes", which
// only holds if the updater trims the text.
QByteArray release_json(const QString& tag, const QJsonArray& assets, const QString& notes = QStringLiteral(" notes \n"))
{
    return QJsonDocument(QJsonObject{{"tag_name", tag}, {"body", notes}, {"assets", assets}}).toJson();
}

// The two addresses sit on different hosts, so a test can tell from the resulting URL which of the
// two fields the updater picked.
QJsonObject asset(const QString& name)
{
    return {{"name", name},
            {"url", "https://api.example/assets/" + name},
            {"browser_download_url", "https://dl.example/" + name}};
}

// The version serves two purposes: it is what a release must exceed to count as newer, and it
// appears in the User-Agent, so the tests that expect "Vellumo/3.7.18" rely on this default.
Feed feed_at(const http::Server& server, const QString& version = QStringLiteral("3.7.18"))
{
    Feed feed;
    feed.api = QUrl(server.origin() + QStringLiteral("/repos/orvanedev/vellumo-releases/releases/latest"));
    feed.version = version;
    // Keeps a hanging request from holding up the run for more than a short time; the test for
    // slow servers lowers it further.
    feed.timeout_ms = 2000;
    return feed;
}

// Must stay equal to the path built in feed_at, because the servers register their answer under
// this key and a mismatch would turn the check into a "Not Found" error.
const QByteArray LATEST = "/repos/orvanedev/vellumo-releases/releases/latest";

// Turns a thrown vellumo::Error into its message, so an expected failure becomes a plain string
// comparison. Other exception types are not caught and still end the test. Success gives the
// marker "(no error)", which keeps it distinct from an error whose message is empty.
QString failure_of(const std::function<void()>& work)
{
    try {
        work();
    } catch (const vellumo::Error& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

// Writes Contents/Info.plist of a bundle folder from string entries, as XML or as a binary property list.
QString bundle_with(const QString& bundle, const QMap<QString, QString>& entries, bool binary = false)
{
    QDir().mkpath(bundle + QStringLiteral("/Contents"));
    // The dictionary takes over each string node added to it, so the single plist_free below
    // releases the whole tree. The serialized bytes are a separate allocation made by libplist and
    // need their own free.
    plist_t dictionary = plist_new_dict();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        plist_dict_set_item(dictionary, it.key().toUtf8().constData(), plist_new_string(it.value().toUtf8().constData()));
    char* bytes = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(dictionary, &bytes, &length);
    else
        plist_to_xml(dictionary, &bytes, &length);
    QFile file(bundle + QStringLiteral("/Contents/Info.plist"));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes, length);
    free(bytes);
    plist_free(dictionary);
    return bundle;
}

// The verify rows spell out com.brightmoor.vellumo, so they need a fixed identity. The lookup
// passed here gives the same answer for every name, so variables set on the machine cannot come in
// through it. The install tests use identity::current() instead and build their expected texts
// from it.
identity::Identity external_identity()
{
    return identity::resolve({QStringLiteral("external"), std::nullopt, std::nullopt},
                             [](const char*) { return QString(); });
}

}  // namespace

// Qt Test runs every private slot as a test, except that a slot ending in _data only supplies
// rows: the slot of the same name without the suffix then runs once for each row. The class is
// declared in a .cpp file, so the moc output has to be included at the end.
class TestUpdater : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Filled once by initTestCase and only read afterwards. The files lie in _dir, which is
    // deleted together with this object.
    http::Certificates _certificates;

private slots:
    // Qt Test calls this before the first test, so the certificates are generated once for the
    // whole run rather than for every TLS server.
    void initTestCase()
    {
        QDir().mkpath(_dir.filePath(QStringLiteral("tls")));
        _certificates = http::make_certificates(_dir.filePath(QStringLiteral("tls")));
    }

    void parse_version_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<updater::Version>("version");
        QTest::newRow("tag") << "v3.7.18" << updater::Version{3, 7, 18};
        // Only the first four runs of digits count, so the trailing 5 is dropped.
        QTest::newRow("first four runs") << "1.2.3.4.5" << updater::Version{1, 2, 3, 4};
        // Text between the numbers acts as a separator, and a run is read as a number: "0200"
        // becomes 200.
        QTest::newRow("words between") << "release 10 build 0200" << updater::Version{10, 200};
        // Text without digits gives a version holding one zero, not an empty one, so it can still
        // be compared.
        QTest::newRow("no digits") << "nightly" << updater::Version{0};
        QTest::newRow("empty") << "" << updater::Version{0};
    }
    void parse_version()
    {
        QFETCH(QString, text);
        // QTEST fetches the expected value from the named column itself, which is why that column
        // has no QFETCH here.
        QTEST(updater::parse_version(text), "version");
    }

    void is_newer_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("than");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same") << "v3.7.18" << "3.7.18" << false;
        QTest::newRow("next patch") << "v3.7.19" << "3.7.18" << true;
        // The second part decides, 8 against 7, so the missing third part does not matter.
        QTest::newRow("shorter but higher") << "3.8" << "3.7.18" << true;
        QTest::newRow("older") << "V3.6.99" << "3.7.18" << false;
        // All three shared parts are equal, so the longer version wins through its extra 1.
        QTest::newRow("longer with an equal start") << "3.7.18.1" << "3.7.18" << true;
        // Compared as text, "3.10" would come before "3.9"; compared by part, 10 is greater than
        // 9.
        QTest::newRow("numbers, not text") << "3.10" << "3.9" << true;
        // "latest" is read as {0}, which matches the start of {0, 0, 1} and is shorter, so it
        // counts as older.
        QTest::newRow("no digits") << "latest" << "0.0.1" << false;
    }
    void is_newer()
    {
        QFETCH(QString, version);
        QFETCH(QString, than);
        QTEST(updater::is_newer(version, than), "newer");
    }

    void parse_etime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds");
        // One day, two hours, three minutes and four seconds: 86400 + 7200 + 180 + 4 = 93784.
        QTest::newRow("days") << "01-02:03:04" << qint64(93784);
        QTest::newRow("minutes") << "05:09" << qint64(309);
        QTest::newRow("hours") << " 1:00:00 " << qint64(3600);
        QTest::newRow("many days") << "12-00:00:01" << qint64(12 * 86400 + 1);
        QTest::newRow("letters") << "ab:cd" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        // A day count needs a time after the dash; without it the text is rejected rather than
        // read as three days.
        QTest::newRow("days only") << "3-" << qint64(-1);
    }
    void parse_etime()
    {
        QFETCH(QString, text);
        // An unreadable age comes back as an empty optional. The -1 standing for it cannot collide
        // with a real age, since those are not negative.
        QTEST(updater::parse_etime(text).value_or(-1), "seconds");
    }

    // Covers both halves of the orphan search: process_rows turns the process list into rows for
    // one program name, then orphan_pids picks from them. Whether a bundle folder exists on disk
    // affects the outcome, so "here" and "other" are created while "gone" is only a path.
    void orphans_from_the_process_list()
    {
        const QString here = _dir.filePath(QStringLiteral("Applications/Vellumo.app"));
        QDir().mkpath(here);
        const QString gone = _dir.filePath(QStringLiteral("Old/Vellumo.app"));
        const QString other = _dir.filePath(QStringLiteral("Other/Vellumo.app"));
        QDir().mkpath(other);
        const QString ps = QStringLiteral(
                               "  100 01:00 %1/Contents/MacOS/Vellumo\n"        // this process
                               "  101 01:20 %1/Contents/MacOS/Vellumo -psn_0\n" // same place, 20 s older: replaced
                               "  102 01:03 %1/Contents/MacOS/Vellumo\n"        // started 3 s before: kept
                               "  103 00:10 %2/Contents/MacOS/Vellumo\n"        // bundle swapped away
                               "  104 9-00:00:00 %3/Contents/MacOS/Vellumo\n"   // another installed copy
                               "  105 05:00 /usr/bin/Vellumo\n"                 // not a bundle
                               "  106 05:00 /Apps/My Tools/Vellumo.app/Contents/MacOS/Vellumo\n"  // a space
                               "  107 xx %2/Contents/MacOS/Vellumo\n"           // unreadable age
                               "  108 05:00\n"                                  // too few fields
                               "  109 05:00 %1/Contents/MacOS/VellumoHelper\n") // another program
                               .arg(here, gone, other);
        const QList<updater::ProcessRow> rows = updater::process_rows(ps, QStringLiteral("Vellumo"));
        QList<qint64> pids;
        for (const updater::ProcessRow& row : rows)
            pids << row.pid;
        // Rows 105 to 109 are dropped while parsing, so an entry that cannot be read with
        // confidence never becomes a candidate. The path with a space in it is among those
        // dropped.
        QCOMPARE(pids, (QList<qint64>{100, 101, 102, 103, 104}));
        QCOMPARE(rows.at(1).bundle, here);
        QCOMPARE(rows.at(4).age, qint64(9 * 86400));
        // Measured against this process's age of 60 s, row 101 at 80 s is 20 s older and is
        // picked, while row 102 at 63 s is only 3 s older and is left alone. Row 103 is younger
        // but its bundle no longer exists, so age does not save it. Row 104 is days older, yet it
        // runs from another bundle that does exist.
        QCOMPARE(updater::orphan_pids(rows, 100, here, 60), (QList<qint64>{101, 103}));
    }

    void bundle_of_an_executable()
    {
        const QString executable = _dir.filePath(QStringLiteral("My Apps/Vellumo.app/Contents/MacOS/Vellumo"));
        QDir().mkpath(QFileInfo(executable).path());
        clips::text_file(executable, "#!/bin/sh\n");
        const QString link = _dir.filePath(QStringLiteral("vellumo-link"));
        QVERIFY(QFile::link(executable, link));
        // The updater returns a resolved path, and a temporary folder may itself lie behind a
        // symbolic link, so the expected path has to be made canonical as well.
        const QString bundle = QFileInfo(_dir.filePath(QStringLiteral("My Apps/Vellumo.app"))).canonicalFilePath();
        QCOMPARE(updater::bundle_containing(executable), std::optional<QString>(bundle));
        // The link lies outside the bundle, so this only succeeds if the link is resolved before
        // the search for the enclosing .app.
        QCOMPARE(updater::bundle_containing(link), std::optional<QString>(bundle));
        QCOMPARE(updater::bundle_containing(_dir.filePath(QStringLiteral("vellumo-link-missing"))), std::nullopt);
        QCOMPARE(updater::bundle_containing(QStringLiteral("/usr/bin/env")), std::nullopt);
        // The path does not exist here: its text, with the AppTranslocation folder in it, is
        // enough for the answer.
        QVERIFY(updater::translocated(QStringLiteral("/private/var/folders/x/AppTranslocation/1234/d/Vellumo.app")));
        QVERIFY(!updater::translocated(bundle));
    }

    // The test program does not run from a .app, so the updater has to report itself as disabled
    // and refuse to install. The refusal must be about the missing bundle; a connection error in
    // its place would mean that the address was tried first.
    void this_system_updates_by_hand()
    {
        QCOMPARE(updater::app_bundle(), std::nullopt);
        QVERIFY(!updater::enabled());
        QVERIFY(!updater::translocated());
        QCOMPARE(failure_of([] { updater::install(QStringLiteral("http://127.0.0.1:9/x.zip"), {}); }),
                 QStringLiteral("đang chạy từ mã nguồn nên không tự cập nhật được — chỉ bản đóng gói .app mới làm được"));
        QCOMPARE(updater::close_orphans(), 0);
    }

    void the_last_check_time_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<double>("last");
        QTest::addColumn<bool>("due");
        // Whole seconds, so that writing the time as text without decimals in a later row loses
        // nothing and the values can be compared exactly.
        const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
        QTest::newRow("never") << QJsonValue(0.0) << 0.0 << true;
        QTest::newRow("an hour ago") << QJsonValue(now - 3600) << now - 3600 << false;
        // The limit is one day: 86401 s ago is one second past it and due again, while 3600 s ago
        // is well inside it.
        QTest::newRow("a day and a second ago") << QJsonValue(now - 86401) << now - 86401 << true;
        QTest::newRow("a number as text") << QJsonValue(QString::number(now - 60, 'f', 0)) << now - 60 << false;
        // A value that cannot be read counts as never checked, so a damaged setting leads to a new
        // check instead of blocking one.
        QTest::newRow("unreadable") << QJsonValue(QStringLiteral("yesterday")) << 0.0 << true;
        QTest::newRow("null") << QJsonValue() << 0.0 << true;
    }
    void the_last_check_time()
    {
        QFETCH(QJsonValue, stored);
        settings::set(QStringLiteral("update_checked_at"), stored);
        QTEST(updater::last_checked(), "last");
        QTEST(updater::check_due(), "due");
    }

    void marking_a_check()
    {
        // Start from a state in which a check is due, so that the later "not due" can only come
        // from mark_checked.
        settings::set(QStringLiteral("update_checked_at"), 0.0);
        // Taken with milliseconds: if mark_checked cut its time down to whole seconds, the stored
        // value could fall below this and the next comparison would fail.
        const double before = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        updater::mark_checked();
        QVERIFY(updater::last_checked() >= before);
        QVERIFY(updater::last_checked() < before + 5);
        QVERIFY(!updater::check_due());
        QCOMPARE(settings::get(QStringLiteral("update_checked_at")).toDouble(), updater::last_checked());
    }

    void latest_reads_the_release_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        // The wanted archive is neither the first asset nor the only .zip, so the rows show that
        // other file types are skipped and the first .zip is taken.
        const QJsonArray zip{asset("Vellumo.dmg"), asset("Vellumo-3.7.19.zip"), asset("other.zip")};
        QTest::newRow("newer") << release_json("v3.7.19", zip) << "3.7.19" << "notes"
                               << "https://dl.example/Vellumo-3.7.19.zip" << "";
        // All leading letters v go, in either case, so "vV4" becomes "4".
        QTest::newRow("every leading v goes") << release_json("vV4", zip) << "4" << "notes"
                                              << "https://dl.example/Vellumo-3.7.19.zip" << "";
        QTest::newRow("no notes") << QJsonDocument(QJsonObject{{"tag_name", "3.8"}, {"assets", zip}}).toJson() << "3.8"
                                  << "" << "https://dl.example/Vellumo-3.7.19.zip" << "";
        // An empty version column together with an empty error means that no release is expected:
        // the check worked and found nothing newer.
        QTest::newRow("same") << release_json("v3.7.18", zip) << "" << "" << "" << "";
        QTest::newRow("older") << release_json("v3.6", zip) << "" << "" << "" << "";
        QTest::newRow("no digits") << release_json("nightly", zip) << "" << "" << "" << "";
        QTest::newRow("disk image only") << release_json("v4.0", {asset("Vellumo.dmg")}) << "" << "" << ""
                                         << "bản phát hành không kèm file .zip";
        // The ending is matched with its case, so "Vellumo.ZIP" does not count as an archive.
        QTest::newRow("upper-case ZIP") << release_json("v4.0", {asset("Vellumo.ZIP")}) << "" << "" << ""
                                        << "bản phát hành không kèm file .zip";
        // A matching name is enough to report the release; the missing address shows up only as an
        // empty URL, so a caller cannot take a URL for granted.
        QTest::newRow("asset without address") << release_json("v4.0", {QJsonObject{{"name", "a.zip"}}}) << "4.0"
                                               << "notes" << "" << "";
        // The part after the colon is the message of Qt's JSON parser, so this row depends on its
        // wording.
        QTest::newRow("malformed JSON") << QByteArray("{\"tag_name\": ") << "" << "" << ""
                                        << "phản hồi của kho cập nhật không đọc được: unterminated object";
        QTest::newRow("not a release") << QByteArray("[1, 2]") << "" << "" << ""
                                       << "phản hồi của kho cập nhật không đọc được: không có tag_name";
    }
    void latest_reads_the_release()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, version);
        QFETCH(QString, error);
        http::Server server;
        server.route(LATEST, {200, body, {{"Content-Type", "application/json"}}});
        std::optional<Release> release;
        const QString failure = failure_of([&] { release = updater::latest(feed_at(server)); });
        // Rows that expect an error stop here, since there is no release to look at.
        if (!error.isEmpty()) {
            QCOMPARE(failure, error);
            return;
        }
        QCOMPARE(failure, QStringLiteral("(no error)"));
        QCOMPARE(release.has_value(), !version.isEmpty());
        if (release) {
            QCOMPARE(release->version, version);
            QTEST(release->notes, "notes");
            QTEST(release->url, "url");
        }
        // QList::value returns an empty request if none arrived, so a missing request fails the
        // comparisons below instead of reading past the end of the list.
        const http::Request request = server.requests().value(0);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Vellumo/3.7.18"));
        QCOMPARE(request.headers.value("accept"), QByteArray("application/vnd.github+json"));
        QVERIFY(!request.headers.contains("authorization"));
    }

    void a_failed_check_is_an_error_data()
    {
        // A column of this type is only possible because http::Response is declared as a metatype
        // at the top.
        QTest::addColumn<http::Response>("response");
        QTest::addColumn<QString>("error");
        QTest::newRow("404 of a private feed") << http::Response{404, "{\"message\":\"Not Found\"}"} << "Not Found";
        QTest::newRow("server error") << http::Response{500, "oops"} << "Internal Server Error";
        http::Response stalled;
        stalled.stall = true;
        QTest::newRow("slow server") << stalled
                                     << "hết thời gian chờ: 0.5 giây không nhận được gì từ 127.0.0.1";
    }
    void a_failed_check_is_an_error()
    {
        QFETCH(http::Response, response);
        QFETCH(QString, error);
        http::Server server;
        server.route(LATEST, response);
        Feed feed = feed_at(server);
        // The slow-server row expects "0.5 giây" in its message, which is this value in seconds,
        // so the two must change together.
        feed.timeout_ms = 500;
        const QString failure = failure_of([&] { updater::latest(feed); });
        // Only part of the message is compared, because the updater may put its own words around
        // the reason.
        QVERIFY2(failure.contains(error), qPrintable(failure));
    }

    void no_server_is_an_error()
    {
        Feed feed;
        // Nothing is expected to listen on port 9, so the connection is refused at once rather
        // than running into the time limit.
        feed.api = QUrl(QStringLiteral("http://127.0.0.1:9/repos/x/y/releases/latest"));
        feed.version = QStringLiteral("1.0");
        const QString failure = failure_of([&] { updater::latest(feed); });
        QVERIFY2(failure.contains(QLatin1String("refused")), qPrintable(failure));
    }

    void the_token_goes_only_to_the_feed_over_https_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QString>("url");
        // With a token the release points to the asset's "url" field, without one to
        // "browser_download_url"; the two hosts make the choice visible.
        QTest::newRow("https with a token") << true << "tok-123" << QByteArray("Bearer tok-123")
                                            << "https://api.example/assets/Vellumo-4.zip";
        QTest::newRow("https without a token") << true << "" << QByteArray() << "https://dl.example/Vellumo-4.zip";
        // The asset address still follows the token, but plain HTTP never carries it.
        QTest::newRow("plain http with a token") << false << "tok-123" << QByteArray()
                                                 << "https://api.example/assets/Vellumo-4.zip";
    }
    void the_token_goes_only_to_the_feed_over_https()
    {
        QFETCH(bool, tls);
        QFETCH(QString, token);
        QFETCH(QByteArray, authorization);
        const http::Server server = tls ? http::Server(_certificates.certificate, _certificates.key) : http::Server();
        const_cast<http::Server&>(server).route(LATEST, {200, release_json("v4", {asset("Vellumo-4.zip")})});
        Feed feed = feed_at(server);
        feed.token = token;
        // Makes the client accept the authority that signed the test certificate, which the usual
        // roots of the system do not contain. For the plain HTTP row it has no effect.
        feed.tls = updater::tls_trusting(_certificates.ca);
        std::optional<Release> release;
        const QString failure = failure_of([&] { release = updater::latest(feed); });
        QCOMPARE(failure, QStringLiteral("(no error)"));
        QTEST(release.value().url, "url");
        // A missing header reads as an empty value, which is what the rows without authorization
        // expect.
        QCOMPARE(server.requests().value(0).headers.value("authorization"), authorization);
    }

    void an_untrusted_certificate_fails_the_check()
    {
        http::Server server(_certificates.certificate, _certificates.key);
        server.route(LATEST, {200, release_json("v4", {asset("a.zip")})});
        Feed feed = feed_at(server);
        feed.token = QStringLiteral("tok-123");
        // With no roots to load, the server's certificate cannot be traced to a trusted authority.
        feed.tls = updater::tls_trusting(_dir.filePath(QStringLiteral("no-such-roots.pem")));
        const QString failure = failure_of([&] { updater::latest(feed); });
        QVERIFY2(failure.contains(QLatin1String("certificate"), Qt::CaseInsensitive), qPrintable(failure));
        // The connection has to fail during the handshake. An empty log proves that no request,
        // and so no token, was sent to a server whose certificate was refused.
        QVERIFY(server.requests().isEmpty());
    }

    // The first download goes from the feed server to itself and then to a second HTTPS server;
    // the second download is sent to plain HTTP. The servers share one host and differ by port, so
    // matching the host name alone would not be enough to decide who gets the token.
    void redirects_get_their_own_headers()
    {
        http::Server feed_server(_certificates.certificate, _certificates.key);
        http::Server other(_certificates.certificate, _certificates.key);
        http::Server plain;
        // A relative Location, which has to be resolved against the address that sent it.
        feed_server.route("/asset", {302, {}, {{"Location", "/moved"}}});
        feed_server.route("/moved", {302, {}, {{"Location", (other.origin() + "/file").toUtf8()}}});
        other.route("/file", {200, "zip bytes"});
        feed_server.route("/downgrade", {302, {}, {{"Location", (plain.origin() + "/file").toUtf8()}}});
        plain.route("/file", {200, "zip bytes"});
        Feed feed = feed_at(feed_server);
        feed.token = QStringLiteral("tok-123");
        feed.tls = updater::tls_trusting(_certificates.ca);

        const QString dest = _dir.filePath(QStringLiteral("redirected.zip"));
        QCOMPARE(failure_of([&] { updater::download(feed_server.origin() + "/asset", dest, {}, feed); }),
                 QStringLiteral("(no error)"));
        QCOMPARE(QFile(dest).size(), qint64(9));
        // Copied before the second download, which adds another request to the same server's log.
        const QList<http::Request> hops = feed_server.requests();
        QCOMPARE(hops.size(), 2);
        // The redirect stays on the feed's own server, so the token is sent again.
        QCOMPARE(hops.at(1).headers.value("authorization"), QByteArray("Bearer tok-123"));
        QCOMPARE(hops.at(1).headers.value("accept"), QByteArray("application/octet-stream"));
        QVERIFY(!other.requests().value(0).headers.contains("authorization"));
        // Also proves that the second server was reached; without a request, the check for a
        // missing authorization header would pass on an empty one.
        QCOMPARE(other.requests().value(0).headers.value("user-agent"), QByteArray("Vellumo/3.7.18"));

        const QString failure = failure_of([&] { updater::download(feed_server.origin() + "/downgrade", dest, {}, feed); });
        QVERIFY2(failure.startsWith(QStringLiteral("máy chủ chuyển sang địa chỉ không mã hoá: ")), qPrintable(failure));
        // The redirect is refused before anything is sent over the unencrypted connection.
        QVERIFY(plain.requests().isEmpty());
    }

    void download_reports_progress_data()
    {
        QTest::addColumn<bool>("length");
        QTest::addColumn<qint64>("total");
        QTest::newRow("with Content-Length") << true << qint64(614400);
        // Without a Content-Length the size is unknown and is reported as 0, so a progress display
        // must not divide by it.
        QTest::newRow("without Content-Length") << false << qint64(0);
    }
    void download_reports_progress()
    {
        QFETCH(bool, length);
        QFETCH(qint64, total);
        QByteArray body(614400, '\0');
        // The pattern repeats every 256 bytes, so data shifted by any other distance would not
        // match, which a body of equal bytes would hide.
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = static_cast<char>(i * 7);
        http::Server server;
        http::Response response(200, body);
        response.length = length;
        server.route("/a.zip", response);
        // A space and letters outside ASCII check that the path reaches the file system unharmed.
        const QString dest = _dir.filePath(QStringLiteral("tải về.zip"));
        QList<std::pair<qint64, qint64>> reports;
        updater::download(server.origin() + "/a.zip", dest, [&](qint64 done, qint64 all) { reports.append({done, all}); },
                          feed_at(server));
        // A report comes after each 262144 bytes and once more for the rest: 262144, then 524288,
        // then 614400 with the last 90112 bytes. The exact list makes the step size part of what
        // is tested.
        const QList<std::pair<qint64, qint64>> expected{{262144, total}, {524288, total}, {614400, total}};
        QCOMPARE(reports, expected);
        QFile file(dest);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
    }

    void a_failed_download_keeps_what_was_there()
    {
        http::Server server;
        // The file is there before the download starts, so its content shows whether a failed
        // request truncated or replaced it.
        const QString dest = clips::text_file(_dir.filePath(QStringLiteral("kept.zip")), "old");
        const QString failure = failure_of([&] { updater::download(server.origin() + "/missing.zip", dest, {}, feed_at(server)); });
        QVERIFY2(failure.contains(QLatin1String("Not Found")), qPrintable(failure));
        QFile file(dest);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
    }

    void verify_checks_the_bundle_data()
    {
        QTest::addColumn<QVariantMap>("entries");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("error");
        const auto map = [](std::initializer_list<std::pair<QString, QString>> pairs) {
            QVariantMap made;
            for (const auto& [key, value] : pairs)
                made.insert(key, value);
            return made;
        };
        // The version rows hold only while the running version is at least 3.7.18 and below
        // 3.7.19, so raising the program's version means changing them as well.
        QTest::newRow("newer, right identifier")
            << map({{"CFBundleIdentifier", "com.brightmoor.vellumo"}, {"CFBundleShortVersionString", "3.7.19"}}) << false << "";
        // Without a short version string, CFBundleVersion is compared instead.
        QTest::newRow("binary plist") << map({{"CFBundleIdentifier", "com.brightmoor.vellumo"}, {"CFBundleVersion", "3.8"}})
                                      << true << "";
        // Each check applies only to entries that are present, so a readable plist with none of
        // them passes.
        QTest::newRow("nothing to check") << map({}) << false << "";
        // The short version string takes precedence: CFBundleVersion 9 alone would count as newer,
        // but 3.7.18 is what gets compared.
        QTest::newRow("same version") << map({{"CFBundleIdentifier", "com.brightmoor.vellumo"},
                                              {"CFBundleShortVersionString", "3.7.18"}, {"CFBundleVersion", "9"}})
                                      << false << "bản tải về (3.7.18) không mới hơn bản đang chạy";
        QTest::newRow("older build number") << map({{"CFBundleVersion", "3.7"}}) << false
                                            << "bản tải về (3.7) không mới hơn bản đang chạy";
        // A matching name does not make up for a wrong identifier. The name only matters when
        // there is no identifier, as the rows below show.
        QTest::newRow("other identifier") << map({{"CFBundleIdentifier", "com.evil.app"}, {"CFBundleName", "Vellumo"}})
                                          << false << "bản tải về là com.evil.app, không phải com.brightmoor.vellumo";
        QTest::newRow("right identifier, other name")
            << map({{"CFBundleIdentifier", "com.brightmoor.vellumo"}, {"CFBundleName", "Other"}}) << false << "";
        QTest::newRow("no identifier, other name") << map({{"CFBundleName", "Vellumo Internal"}}) << false
                                                   << "bản tải về tên 'Vellumo Internal', không phải 'Vellumo'";
        QTest::newRow("no identifier, right name") << map({{"CFBundleName", "Vellumo"}}) << false << "";
    }
    void verify_checks_the_bundle()
    {
        QFETCH(QVariantMap, entries);
        QFETCH(bool, binary);
        QMap<QString, QString> strings;
        for (auto it = entries.begin(); it != entries.end(); ++it)
            strings.insert(it.key(), it.value().toString());
        // The row's name becomes a folder, so no row can read a plist left by another.
        const QString bundle = bundle_with(_dir.filePath(QStringLiteral("%1/Vellumo.app").arg(QTest::currentDataTag())),
                                           strings, binary);
        const QString failure = failure_of([&] { updater::_verify(bundle, external_identity()); });
        QFETCH(QString, error);
        QCOMPARE(failure, error.isEmpty() ? QStringLiteral("(no error)") : error);
    }

    void verify_needs_a_readable_info_plist()
    {
        const QString missing = _dir.filePath(QStringLiteral("empty/Vellumo.app"));
        QDir().mkpath(missing);
        QVERIFY(failure_of([&] { updater::_verify(missing, external_identity()); })
                    .startsWith(QStringLiteral("bản tải về thiếu Info.plist: ")));
        const QString broken = _dir.filePath(QStringLiteral("broken/Vellumo.app"));
        QDir().mkpath(broken + QStringLiteral("/Contents"));
        clips::text_file(broken + QStringLiteral("/Contents/Info.plist"), "<plist><dict><key>x");
        // A file that exists but cannot be parsed gives the same opening words as a missing one;
        // only the reason after the colon differs.
        QCOMPARE(failure_of([&] { updater::_verify(broken, external_identity()); }),
                 QStringLiteral("bản tải về thiếu Info.plist: không phải property list dạng từ điển"));
    }

    void signing_team_data()
    {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("team");
        QTest::newRow("signed") << "Executable=/A.app/Contents/MacOS/A\nAuthority=Developer ID Application: X (AB12CD34EF)\n"
                                   "TeamIdentifier=AB12CD34EF\nSealed Resources version=2\n"
                                << "AB12CD34EF";
        // codesign prints "not set" for a signature without a team, and this must not be taken for
        // a team's name.
        QTest::newRow("ad hoc") << "Signature=adhoc\nTeamIdentifier=not set\n" << "";
        QTest::newRow("no team line") << "code object is not signed at all\n" << "";
    }
    void signing_team()
    {
        QFETCH(QString, details);
        QTEST(updater::parse_team(details), "team");
    }

    void install_refuses_before_downloading_data()
    {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QByteArray>("own_team");
        QTest::addColumn<QString>("error");
        // The team is valid in this row, so only the path can cause the refusal.
        QTest::newRow("translocated") << "AppTranslocation/6A1F/d/Vellumo.app" << QByteArray("AB12") << updater::TRANSLOCATED_HINT;
        QTest::newRow("unsigned") << "Apps dir/Vellumo.app" << QByteArray("not set")
                                  << "bản đang chạy không có chữ ký nên không tự cập nhật được — hãy cập nhật bằng tay";
    }
    void install_refuses_before_downloading()
    {
        QFETCH(QString, bundle);
        QFETCH(QByteArray, own_team);
        QTemporaryDir root;
        const QString own = root.filePath(bundle);
        QDir().mkpath(own);
        standin::Tools tools;
        // The details go to the error stream, which is where the real codesign writes them.
        tools.add(QStringLiteral("codesign"), "echo 'TeamIdentifier=" + own_team + "' >&2");
        http::Server server;
        const QString failure =
            failure_of([&] { updater::_install(root.path() + "/" + bundle, server.origin() + "/u.zip", {}, feed_at(server)); });
        QTEST(failure, "error");
        // Both conditions concern the running bundle alone, so they must be decided before any
        // traffic.
        QVERIFY(server.requests().isEmpty());
    }

    void a_failed_install_changes_nothing_data()
    {
        QTest::addColumn<QByteArray>("unpack");
        QTest::addColumn<QByteArray>("new_team");
        QTest::addColumn<int>("signature_exit");
        QTest::addColumn<QString>("error");
        const QByteArray nested = "mkdir -p \"$4/Sub/Vellumo.app/Contents\"; cp \"$PLIST\" \"$4/Sub/Vellumo.app/Contents/Info.plist\"";
        // What the tool prints on its error stream becomes the reason shown after "giải nén hỏng".
        QTest::newRow("broken archive") << QByteArray("echo \"ditto: Couldn't read PKZip signature\" >&2; exit 1")
                                        << QByteArray("AB12") << 0 << "giải nén hỏng: ditto: Couldn't read PKZip signature";
        QTest::newRow("no bundle inside") << QByteArray("mkdir -p \"$4/Vellumo\"") << QByteArray("AB12") << 0
                                          << "trong file zip không có .app nào";
        // Rewrites the identifier in the unpacked copy only, so the archive is well formed but
        // holds a different program.
        QTest::newRow("another program") << nested + "; sed -i s/$ID/com.evil.app/ \"$4/Sub/Vellumo.app/Contents/Info.plist\""
                                         << QByteArray("AB12") << 0
                                         << "bản tải về là com.evil.app, không phải " + identity::current().BUNDLE_ID;
        QTest::newRow("bad signature, bundle found in a subfolder")
            << nested << QByteArray("AB12") << 1 << "chữ ký của bản tải về không hợp lệ: /unpacked/Sub/Vellumo.app";
        // The signature itself is accepted here, with exit code 0; the refusal comes from
        // comparing team ZZ99 with the running bundle's AB12.
        QTest::newRow("another team") << nested << QByteArray("ZZ99") << 0
                                      << "bản tải về do nhóm ZZ99 ký, không phải nhóm AB12 của bản đang chạy";
    }
    void a_failed_install_changes_nothing()
    {
        QFETCH(QByteArray, unpack);
        QFETCH(QByteArray, new_team);
        QFETCH(int, signature_exit);
        QFETCH(QString, error);
        QTemporaryDir root;
        const QString own = bundle_with(root.filePath(QStringLiteral("Apps dir/Vellumo.app")), {{"CFBundleVersion", "1"}});
        // Version 999 makes the new bundle newer than the running one, so the version check cannot
        // be what stops the rows aimed at later steps.
        const QString plist = bundle_with(root.filePath(QStringLiteral("new/Vellumo.app")),
                                          {{"CFBundleIdentifier", identity::current().BUNDLE_ID}, {"CFBundleVersion", "999"}}) +
                              QStringLiteral("/Contents/Info.plist");
        standin::Tools tools;
        tools.add(QStringLiteral("ditto"), "PLIST='" + QFile::encodeName(plist) + "'; ID='" +
                                               identity::current().BUNDLE_ID.toUtf8() + "'\n" + unpack);
        // Answers two kinds of call. For -dv it reports a team by path: AB12 for the running
        // bundle under "Apps dir", the row's team for any other. Otherwise it acts as the
        // signature check: it prints the bundle path from $4, without the random temporary prefix
        // so the text can be compared, and exits with the row's code.
        tools.add(QStringLiteral("codesign"), "if [ \"$1\" = -dv ]; then\n"
                                              "  [[ \"$3\" == */Apps\\ dir/* ]] && echo TeamIdentifier=AB12 >&2 || echo TeamIdentifier=" +
                                                  new_team + " >&2\n  exit 0\nfi\necho \"${4#$TMPDIR/vellumo-update-??????}\" >&2\nexit " +
                                                  QByteArray::number(signature_exit));
        const QString temporary = root.filePath(QStringLiteral("tmp"));
        QDir().mkpath(temporary);
        const QByteArray kept_tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        http::Server server;
        server.route("/u.zip", {200, "PK archive"});
        const QString failure = failure_of([&] { updater::_install(own, server.origin() + "/u.zip", {}, feed_at(server)); });
        // Put back before the first comparison, because a failing QCOMPARE returns from the
        // function and would leave the changed value to later tests.
        qputenv("TMPDIR", kept_tmpdir);

        QCOMPARE(failure, error);
        QCOMPARE(server.requests().value(0).headers.value("accept"), QByteArray("application/octet-stream"));
        // Whatever the stage of the failure, the archive and the unpacked files must be gone.
        QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(QFileInfo::exists(own + QStringLiteral("/Contents/Info.plist")));
    }

    void swap_script_data()
    {
        QTest::addColumn<bool>("new_present");
        QTest::newRow("swapped") << true;
        QTest::newRow("failed move restores the old bundle") << false;
    }
    void swap_script()
    {
        QFETCH(bool, new_present);
        QTemporaryDir root;
        standin::Tools tools;
        const QByteArray log = QFile::encodeName(root.filePath(QStringLiteral("calls")));
        // Ends with an error although it logs the call: the swap must carry on when the quarantine
        // mark cannot be removed.
        tools.add(QStringLiteral("xattr"), "echo \"xattr $*\" >> '" + log + "'; exit 1");
        tools.add(QStringLiteral("open"), "echo \"open $*\" >> '" + log + "'");
        const QString target = root.filePath(QStringLiteral("My Apps/Vellumo.app"));
        const QString work = root.filePath(QStringLiteral("work dir"));
        const QString fresh = work + QStringLiteral("/unpacked/Sub/Vellumo.app");
        const QString own = root.filePath(QStringLiteral("swap dir"));
        // The comma runs mkpath first, since the folder has to exist before the file can be
        // written into it.
        clips::text_file((QDir().mkpath(target), target + QStringLiteral("/version")), "old");
        // A backup left by an earlier swap must neither stop this one nor be mistaken for the
        // current bundle.
        clips::text_file((QDir().mkpath(target + QStringLiteral(".old")), target + QStringLiteral(".old/leftover")), "x");
        QDir().mkpath(own);
        if (new_present)
            clips::text_file((QDir().mkpath(fresh), fresh + QStringLiteral("/version")), "new");
        else
            QDir().mkpath(work);
        const QString script = clips::text_file(own + QStringLiteral("/swap.sh"), updater::SWAP_SCRIPT.toUtf8());

        // The program it waits for: a short-lived process that is not ours, so nothing leaves it a zombie.
        QProcess starter;
        // Prints the process number of the background sleep and then exits. The redirection
        // detaches sleep from the pipe, so reading the starter's output does not depend on when
        // sleep ends.
        starter.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QStringLiteral("sleep 0.6 >/dev/null 2>&1 & echo $!")});
        QVERIFY(starter.waitForFinished());
        const QString program = QString::fromUtf8(starter.readAllStandardOutput()).trimmed();
        QProcess swap;
        QElapsedTimer clock;
        clock.start();
        // The order matters, as the script reads these by position: process to wait for, new
        // bundle, target, working folder, and the folder holding the script.
        swap.start(QStringLiteral("/bin/bash"), {script, program, fresh, target, work, own});
        QVERIFY(swap.waitForFinished(20000));
        // sleep runs for 600 ms but starts a little before the clock, so 500 ms leaves room for
        // that head start.
        QVERIFY2(clock.elapsed() >= 500, "the script did not wait for the program to end");

        QFile version(target + QStringLiteral("/version"));
        QVERIFY(version.open(QIODevice::ReadOnly));
        QFile calls(QFile::decodeName(log));
        calls.open(QIODevice::ReadOnly);
        if (new_present) {
            QCOMPARE(swap.exitCode(), 0);
            QCOMPARE(version.readAll(), QByteArray("new"));
            QVERIFY(!QFileInfo::exists(target + QStringLiteral(".old")));
            QVERIFY(!QFileInfo::exists(work));
            // The exact log fixes the order, with the quarantine mark handled before the program
            // is opened, and shows that a path with a space arrives as intended.
            QCOMPARE(calls.readAll(), ("xattr -dr com.apple.quarantine " + target + "\nopen -n " + target + "\n").toUtf8());
            // The script's own folder may disappear only after the script has ended, so this waits
            // for it instead of checking once.
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(own), 10000);
        } else {
            QCOMPARE(swap.exitCode(), 1);
            QCOMPARE(version.readAll(), QByteArray("old"));
            // The backup was moved back rather than copied, so nothing remains under the .old
            // name, and the earlier leftover is gone too.
            QVERIFY(!QFileInfo::exists(target + QStringLiteral(".old")));
            QVERIFY(QFileInfo::exists(work));
            // Neither tool was called, so the log was never created, and QFile gives size 0 for a
            // file that does not exist.
            QCOMPARE(calls.size(), qint64(0));
        }
    }
};

// Creates a QCoreApplication, so the tests get an event loop without needing a display.
QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
