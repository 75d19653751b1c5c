// Handing text and folders to the desktop.
#include "core/base/error.h"
#include "ui/desktop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void copy_text_reaches_the_clipboard()
    {
        const QString text = QStringLiteral("ảnh đẹp <1080p>\nline two");
        app::copy_text(text);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    void open_folder_says_when_nothing_can_show_it()
    {
        // The offscreen platform has no desktop services: the failure reaches the caller with the folder named.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        try {
            app::open_folder(dir.path());
            QFAIL("no error");
        } catch (const vellumo::Error& error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(dir.path()));
        }
    }
};

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
