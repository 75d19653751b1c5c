// The pieces of the desktop start-up: the application font, the combo-box arrow rule, the window icon and the
// bringing forward of the window.
#include "presentation/theme.h"
#include "ui/startup.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>
#include <QWidget>

// Checks the helpers that run while the desktop window is being set up, each called directly with
// its inputs instead of through a started program. The display test passes in the platform,
// display names and runtime folder, so the machine's own session doesn't affect it, and the arrow
// rule writes into temporary folders. The tests share no state and may run in any order.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void display_comes_from_the_platform_or_a_server_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<bool>("wayland_socket");
        QTest::addColumn<bool>("has");
        QTest::newRow("nothing at all") << "" << "" << "" << false << false;
        QTest::newRow("X display") << "" << ":0" << "" << false << true;
        QTest::newRow("Wayland display") << "" << "" << "wayland-1" << false << true;
        // No display is named, but a wayland-0 entry in the runtime folder counts as a server.
        QTest::newRow("Wayland's default socket") << "" << "" << "" << true << true;
        QTest::newRow("offscreen needs none") << "offscreen" << "" << "" << false << true;
        // Options after the colon don't hide the platform's name.
        QTest::newRow("minimal needs none") << "minimal:enable_fonts" << "" << "" << false << true;
        QTest::newRow("xcb asked, no display") << "xcb" << "" << "" << false << false;
        // A list of platforms that all need a server is no better than one of them.
        QTest::newRow("wayland then xcb, none") << "wayland;xcb" << "" << "" << false << false;
        QTest::newRow("xcb with a display") << "xcb" << ":1" << "" << false << true;
    }

    void display_comes_from_the_platform_or_a_server()
    {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(bool, wayland_socket);
        QTemporaryDir runtime;
        if (wayland_socket) {
            // A plain file stands for the socket, so only its presence is tested and no connection
            // is made. It stays on disk after the QFile closes.
            QFile socket(runtime.filePath(QStringLiteral("wayland-0")));
            QVERIFY(socket.open(QIODevice::WriteOnly));
        }
        QTEST(app::_has_display(platform, display, wayland, runtime.path()), "has");
    }

    void font_leads_with_the_tuned_families()
    {
        const QFont font = app::app_font();
        const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        // The order matters: Qt tries the families from the front, so the system font is used only
        // when Inter is absent.
        QCOMPARE(font.families(), (QStringList{"Inter", system, ".AppleSystemUIFont", "SF Pro Text", "SF Pro Display",
                                              "Helvetica Neue"}));
        QCOMPARE(font.pointSize(), 11);
        // The list above is the same whether or not Inter is installed, but the checks below need
        // the real font.
        if (!QFontDatabase::families().contains(QStringLiteral("Inter")))
            QSKIP("Inter is not installed (scripts/bootstrap installs fonts-inter)");
        // QFontInfo tells which font was actually matched, while QFont only repeats what was asked
        // for.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Inter"));
        // Inter covers the Vietnamese letters of the interface.
        QVERIFY(QFontMetrics(font).inFontUcs4(U'ữ'));
    }

    void combo_arrow_rule_points_at_its_image()
    {
        QTemporaryDir dir;
        // The folder doesn't exist yet, so the function has to create it, and the spaces in its
        // name are why the url in the rule is quoted.
        const QString folder = dir.filePath(QStringLiteral("cache with spaces"));
        const QString rule = app::combo_arrow_rule(folder);
        const QString path = folder + QStringLiteral("/combo-arrow.png");
        QCOMPARE(rule, QStringLiteral("\nQComboBox::down-arrow { image: url(\"%1\"); width: 10px; height: 10px; }\n")
                           .arg(path));
        const QImage arrow(path);
        QVERIFY(!arrow.isNull());
        // The rule draws the arrow 10px wide, so a narrower image would be scaled up.
        QVERIFY(arrow.width() >= 10);
        // The rule is one the style sheet takes.
        QWidget probe;
        probe.setStyleSheet(theme::QSS() + rule);
        // Applies the style sheet at once, without showing the widget.
        probe.ensurePolished();
    }

    void combo_arrow_rule_gives_way_when_it_cannot_be_drawn()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("a file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // No folder can be made beneath a regular file. The result is an empty string, which
        // callers can append to the style sheet without changing it.
        QCOMPARE(app::combo_arrow_rule(blocker.fileName() + QStringLiteral("/cache")), QString());
    }

    void window_icon_holds_every_size()
    {
        const QIcon icon = app::logo_icon({16, 32, 256});
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes().size(), 3);
        // The centre is computed from the image's real size, since a pixmap may have more pixels
        // than asked for; at 16 by 16 it is pixel 8, 8. High alpha there shows that something was
        // drawn.
        const QImage small = icon.pixmap(16, 16).toImage();
        QVERIFY(qAlpha(small.pixel(small.width() / 2, small.height() / 2)) > 200);
    }

    // A missing path is handed on, so that loading it says "File not found" as Open does, not nothing.
    void command_line_clip_is_absolute_and_kept_when_missing_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("clip");
        // Relative names are resolved against the current folder, so it is read here and not
        // written into the row.
        const QString here = QDir::currentPath();
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("missing, relative") << QStringLiteral("không có.mp4") << here + QStringLiteral("/không có.mp4");
        QTest::newRow("missing, absolute") << QStringLiteral("/nowhere/x.mp4") << QStringLiteral("/nowhere/x.mp4");
    }
    void command_line_clip_is_absolute_and_kept_when_missing()
    {
        QFETCH(QString, argument);
        // With no argument the result is empty, not the current folder.
        QTEST(app::command_line_clip(argument), "clip");
    }

    void bring_forward_restores_a_minimised_window()
    {
        QWidget window;
        window.showMinimized();
        QVERIFY(window.isMinimized());
        app::bring_forward(&window);
        // Being visible isn't enough, as a minimised window can count as visible too, so both
        // states are checked.
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }
};

// Widgets, fonts and pixmaps need a full QApplication, which this macro creates.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
