// The window's update check against a release feed served on 127.0.0.1: where each outcome shows (the Updates
// page's label, a toast, an alert), the install offer that a build which cannot install itself never makes, and
// one check at a time.
#include "platform/settings.h"
#include "platform/updater.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/http_server.h"
#include "support/modal.h"
#include "ui/main_window.h"
#include "ui/window_internals.h"
#include "ui/prefs/update_hint.h"
#include "ui/widgets/thanh_chay.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using app::MainWindow;

namespace {

const QByteArray LATEST = "/repos/orvanedev/vellumo-releases/releases/latest";

http::Response release(const QString& tag, const QString& notes)
{
    const QJsonObject asset{{"name", "Vellumo-mac.zip"},
                            {"url", "https://api.example/assets/1"},
                            {"browser_download_url", "https://example/Vellumo-mac.zip"}};
    const QJsonObject body{{"tag_name", tag}, {"body", notes}, {"assets", QJsonArray{asset}}};
    return {200, QJsonDocument(body).toJson(), {{"Content-Type", "application/json"}}};
}

// What the message boxes of a check said, each closed as soon as it showed.
struct Boxes {
    QStringList texts;
    QList<int> buttons;  // how many buttons each had
    QPointer<QObject> watcher;

    ~Boxes() { delete watcher.data(); }

    void watch()
    {
        watcher = modal::when_shown([this](QWidget* shown) {
            auto* box = qobject_cast<QMessageBox*>(shown);
            texts << box->informativeText();
            buttons << int(box->buttons().size());
            box->close();
        }, 3000);
    }
};

}  // namespace

class TestUpdateFlows : public QObject {
    Q_OBJECT

    std::unique_ptr<http::Server> feed;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<QDialog> prefs;

    [[nodiscard]] bool check(bool manual)
    {
        w->check_update(manual);
        return QTest::qWaitFor([this] { return !inner(*w).checking(); }, 5000);
    }

private slots:
    void initTestCase()
    {
        qputenv("VELLUMO_CHANNEL", "external");
        qputenv("VELLUMO_VERSION", "3.7.18");
        feed = std::make_unique<http::Server>();
        qputenv("VELLUMO_UPDATE_HOST", feed->origin().toUtf8());
        i18n::set_lang(QStringLiteral("en"));
        qApp->setStyleSheet(theme::QSS());
        w = std::make_unique<MainWindow>();
        w->show();
    }

    void init()
    {
        // The Updates page is open, so its label gets every outcome.
        prefs.reset(inner(*w).make_prefs(QStringLiteral("update")));
        prefs->show();
    }

    void up_to_date()
    {
        feed->route(LATEST, release(QStringLiteral("v3.7.18"), QStringLiteral("notes")));
        settings::set(QStringLiteral("update_checked_at"), 0.0);
        Boxes boxes;
        boxes.watch();
        QVERIFY(check(true));
        const QString message = QStringLiteral("You’re on the latest version (3.7.18).");
        QCOMPARE(w->_update_label->text(), message);
        QCOMPARE(w->lbl_toast->text(), message);
        QVERIFY(w->lbl_toast->isVisible());
        QTest::qWait(100);
        QVERIFY(boxes.texts.isEmpty());
        // The check counts for the daily schedule at once.
        const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        QVERIFY(now - updater::last_checked() < 60);
        QVERIFY(!updater::check_due());
    }

    // A newer release, found by hand or at start alike: the notes in the interface's language, and since this
    // build cannot install itself, the way to update instead of an install question.
    void newer_release_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("manual, two halves") << true << "- Sửa lỗi\n---\n- Fixed the <b> crash" << "•  Fixed the <b> crash"
                                             << "Sửa lỗi";
        QTest::newRow("automatic, two halves") << false << "* Sửa lỗi\n\n-----\n* Fixed it" << "•  Fixed it"
                                                << "Sửa lỗi";
        QTest::newRow("no notes") << true << "" << "What’s new" << "---";
    }
    void newer_release()
    {
        QFETCH(bool, manual);
        QFETCH(QString, notes);
        QFETCH(QString, shown);
        QFETCH(QString, hidden);
        feed->route(LATEST, release(QStringLiteral("v3.7.19"), notes));
        Boxes boxes;
        boxes.watch();
        QVERIFY(check(manual));
        QCOMPARE(w->_update_label->text(), QStringLiteral("Version 3.7.19 is out."));
        QTRY_COMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.buttons, QList<int>{1});  // OK only: no install offer
        const QString& text = boxes.texts.first();
        QVERIFY2(text.contains(QStringLiteral("Version 3.7.19 is out (you have 3.7.18).")), qPrintable(text));
        QVERIFY2(text.contains(shown.toHtmlEscaped()), qPrintable(text));
        QVERIFY2(!text.contains(hidden), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Running from a source build, so updates are by hand.")), qPrintable(text));
    }

    // A failed check is never taken for "up to date"; at start it shows only on the Updates page.
    void failed_check_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("alerts");
        QTest::newRow("manual") << true << 1;
        QTest::newRow("automatic") << false << 0;
    }
    void failed_check()
    {
        QFETCH(bool, manual);
        QFETCH(int, alerts);
        feed->route(LATEST, {500, "{\"message\":\"Server Error\"}"});
        Boxes boxes;
        boxes.watch();
        QVERIFY(check(manual));
        QVERIFY2(w->_update_label->text().startsWith(QStringLiteral("Couldn’t check for updates: ")),
                 qPrintable(w->_update_label->text()));
        QTest::qWait(200);
        QCOMPARE(boxes.texts.size(), alerts);
        if (alerts)
            QCOMPARE(boxes.texts.first().contains(QStringLiteral("Couldn’t check for updates: ")), true);
    }

    void one_check_at_a_time()
    {
        feed->route(LATEST, release(QStringLiteral("v3.7.18"), QString()));
        const qsizetype before = feed->requests().size();
        w->check_update(true);
        w->check_update(true);
        w->check_update(false);
        QTRY_VERIFY_WITH_TIMEOUT(!inner(*w).checking(), 5000);
        QTest::qWait(100);
        QCOMPARE(feed->requests().size() - before, 1);
        // Once the answer is in, a new request starts a new check.
        QVERIFY(check(true));
        QCOMPARE(feed->requests().size() - before, 2);
    }

    void the_label_goes_with_the_page()
    {
        prefs.reset();
        QVERIFY(!w->_update_label);
        feed->route(LATEST, release(QStringLiteral("v3.7.18"), QString()));
        QVERIFY(check(true));  // nothing to write to, nothing breaks
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("You’re on the latest version (3.7.18)."));
    }

    // An install that cannot happen (here: no application bundle to replace) ends in the failure alert with the
    // updater's reason, before anything is downloaded, and the program goes on running.
    void install_failure_is_told()
    {
        const qsizetype before = feed->requests().size();
        Boxes boxes;
        boxes.watch();
        w->_install_update(feed->origin() + QStringLiteral("/Vellumo-mac.zip"));
        QVERIFY(w->bar_export->isVisible());  // the download's bar shows in the export column's footer
        QCOMPARE(w->bar_export->value(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 5000);
        QVERIFY(!w->bar_export->isVisible());
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("The update didn’t finish.")), qPrintable(boxes.texts.first()));
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("đang chạy từ mã nguồn")), qPrintable(boxes.texts.first()));
        QCOMPARE(feed->requests().size(), before);
        QVERIFY(w->isVisible());
    }

    // Only a copy running from the package's folder is told to update with a new package.
    void installed_copy()
    {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        const QString build = root.filePath(QStringLiteral("my build/src/entry"));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(build));
        QVERIFY(QFile::link(bin, root.filePath(QStringLiteral("bin"))));
        QVERIFY(app::_installed_copy(bin, bin));
        QVERIFY(app::_installed_copy(root.filePath(QStringLiteral("bin")), bin));
        QVERIFY(!app::_installed_copy(build, bin));
        QVERIFY(!app::_installed_copy(root.filePath(QStringLiteral("gone")), root.filePath(QStringLiteral("gone"))));
        // This test runs from its build folder.
        QCOMPARE(app::manual_update_hint(), QStringLiteral("Running from a source build, so updates are by hand."));
    }

    void cleanupTestCase()
    {
        prefs.reset();
        w.reset();
    }
};

QTEST_MAIN(TestUpdateFlows)
#include "test_update_flows.moc"
