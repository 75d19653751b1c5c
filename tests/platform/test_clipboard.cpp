// The clipboard: Linux through Qt's clipboard (offscreen), the Windows record, and the macOS scripts run
// through a stand-in osascript.
#include "platform/clipboard.h"
#include "platform/clipboard_mac.h"
#include "platform/clipboard_win_data.h"
#include "platform/osascript.h"
#include "support/clips.h"
#include "support/standin.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

// Checks copying a GIF as a file reference on three platforms from one Linux run. The Linux tests
// copy through the real Qt clipboard and read the result back, both as raw formats and through the
// clipboard functions. The Windows tests compare bytes and names computed without touching a
// clipboard. The macOS tests first install a fake osascript, then call the code that runs it, then
// read the arguments and script it logged into the shared temporary folder. The log files and the
// clipboard outlive a single test, so each test sets up what it reads.
class TestClipboard : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    standin::Tools _tools;

    // Writes only the six signature bytes: the tests compare paths and formats, so no picture has
    // to decode.
    QString gif(const QString& name)
    {
        return clips::text_file(_dir.filePath(name), "GIF89a");
    }

    // A stand-in osascript that keeps its arguments and script in the test folder, then runs `then`.
    void osascript_doing(const QByteArray& then)
    {
        // The folder goes into the shell script inside single quotes, so a temporary path
        // containing one would break the script. Logging comes before `then`, so the arguments and
        // script are recorded even when `then` exits with an error or hangs.
        const QByteArray log = QFile::encodeName(_dir.path());
        _tools.add(QStringLiteral("osascript"),
                   "printf '%s\\n' \"$@\" > '" + log + "/args'\ncat > '" + log + "/script'\n" + then);
    }

    // A missing log reads as empty, so a script that did not run shows up as a failed comparison
    // in the caller.
    QByteArray logged(const char* name) const
    {
        QFile file(_dir.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void copy_puts_a_file_reference_and_nothing_else()
    {
        const QString path = gif(QStringLiteral("ảnh động 1.gif"));
        // The copy is given a bare file name, so the absolute URL expected below also proves that
        // relative paths are resolved against the current folder.
        QDir::setCurrent(_dir.path());
        const clipboard::CopyResult result = clipboard::copy_gif(QStringLiteral("ảnh động 1.gif"));
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.error.isEmpty());

        // Non-ASCII letters are percent-encoded byte by byte from UTF-8: "ả" is U+1EA3, bytes E1
        // BA A3, hence %E1%BA%A3, and a space is %20.
        const QByteArray url = "file://" + QFile::encodeName(_dir.path()) + "/%E1%BA%A3nh%20%C4%91%E1%BB%99ng%201.gif";
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // The exact list matters: an extra text or image format could make the receiving program
        // paste that instead of the file.
        QCOMPARE(data->formats(), (QStringList{"text/uri-list", "x-special/gnome-copied-files"}));
        // The two formats end differently: the URI list closes its line with CR LF, while the
        // GNOME form starts with the verb "copy" and has no final line break.
        QCOMPARE(data->data(QStringLiteral("text/uri-list")), url + "\r\n");
        QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + url);

        QCOMPARE(clipboard::current_file(), path);
        QVERIFY(clipboard::clipboard_has_gif());
        QCOMPARE(clipboard::clipboard_types(), data->formats());

        clipboard::clear();
        QCOMPARE(clipboard::current_file(), QString());
        QVERIFY(!clipboard::clipboard_has_gif());
    }

    void a_missing_file_fails_and_leaves_the_clipboard_alone_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty path") << QString();
        QTest::newRow("deleted file") << "deleted.gif";
        QTest::newRow("a folder") << ".";
    }
    void a_missing_file_fails_and_leaves_the_clipboard_alone()
    {
        QFETCH(QString, path);
        const QString kept = gif(QStringLiteral("kept.gif"));
        QVERIFY(clipboard::copy_gif(kept).ok);
        // The empty row must stay empty. Joined to the folder it would name the folder itself and
        // repeat the "." case.
        if (!path.isEmpty()) {
            path = _dir.filePath(path);
            if (path.endsWith(QLatin1String(".gif")))
                QVERIFY(QFile::remove(gif(QStringLiteral("deleted.gif"))));
        }
        const clipboard::CopyResult result = clipboard::copy_gif(path);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("không tìm thấy file GIF"));
        // The earlier copy is still there, so the path has to be checked before the clipboard is
        // replaced.
        QCOMPARE(clipboard::current_file(), kept);
    }

    void current_file_takes_the_first_local_file()
    {
        // Has no parent and is not deleted here, because setMimeData takes ownership.
        auto* data = new QMimeData;
        data->setUrls({QUrl(QStringLiteral("https://example.com/a.gif")), QUrl::fromLocalFile(QStringLiteral("/tmp/b c.gif")),
                       QUrl::fromLocalFile(QStringLiteral("/tmp/d.gif"))});
        QGuiApplication::clipboard()->setMimeData(data);
        QCOMPARE(clipboard::current_file(), QStringLiteral("/tmp/b c.gif"));
        // Text that looks like a path is not a file reference, so it must not count as a file.
        QGuiApplication::clipboard()->setText(QStringLiteral("/tmp/d.gif"));
        QCOMPARE(clipboard::current_file(), QString());
        QVERIFY(!clipboard::clipboard_has_gif());
    }

    void dropfiles_record_names_one_file_in_utf16()
    {
        const QString path = QStringLiteral("C:\\Ảnh\\a.gif");
        const QByteArray record = clipboard_win::dropfiles_record(path);
        // The length is given because the literal is full of zero bytes and would otherwise end at
        // the first. The first field, 0x14 = 20, is the offset of the name, right after this
        // header; the last, 1, marks the name as UTF-16.
        const QByteArray header("\x14\0\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0" "\x01\0\0\0", 20);
        QCOMPARE(record.left(20), header);
        // Little-endian UTF-16: "Ả" is U+1EA2, so a2 comes before 1e. Twelve characters give 24
        // bytes.
        const QByteArray name("C\0:\0\\\0\xa2\x1en\0h\0\\\0a\0.\0g\0i\0f\0", 24);
        QCOMPARE(record.mid(20, 24), name);
        // Two zero characters: one ends the name, the other ends the list of names. The whole
        // record is 20 + 24 + 4 = 48 bytes.
        QCOMPARE(record.mid(44), QByteArray(4, '\0'));
        QCOMPARE(record.size(), 48);
    }

    void format_names_data()
    {
        QTest::addColumn<uint>("format");
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("name");
        QTest::newRow("text") << 1u << QString() << "CF_TEXT";
        QTest::newRow("bitmap") << 2u << QString() << "CF_BITMAP";
        QTest::newRow("metafile") << 3u << QString() << "CF_METAFILEPICT";
        QTest::newRow("dib") << 8u << QString() << "CF_DIB";
        QTest::newRow("unicode") << 13u << QString() << "CF_UNICODETEXT";
        QTest::newRow("hdrop") << 15u << QString() << "CF_HDROP";
        QTest::newRow("dibv5") << 17u << QString() << "CF_DIBV5";
        // A built-in number without a known name falls back to "CF_" and the number; a registered
        // format shows its registered name.
        QTest::newRow("other built-in") << 7u << QString() << "CF_7";
        QTest::newRow("registered") << 49161u << "Shell IDList Array" << "Shell IDList Array";
    }
    void format_names()
    {
        QFETCH(uint, format);
        QFETCH(QString, registered);
        QTEST(clipboard_win::format_name(format, registered), "name");
    }

    void osascript_runner_data()
    {
        QTest::addColumn<QByteArray>("then");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<bool>("timed_out");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errors");
        QTest::newRow("success") << QByteArray("echo ok") << 10000 << 0 << false << "ok\n" << "";
        QTest::newRow("script error") << QByteArray("echo '12:20: execution error: boom (-2700)' >&2; exit 1") << 10000 << 1
                                      << false << "" << "12:20: execution error: boom (-2700)\n";
        // With exec the sleep takes the shell's place, so there is one process to stop and no
        // child left holding the output pipes.
        QTest::newRow("time-out") << QByteArray("exec sleep 20") << 300 << -1 << true << "" << "";
    }
    void osascript_runner()
    {
        QFETCH(QByteArray, then);
        QFETCH(int, limit);
        osascript_doing(then);
        // The quote and the shell command inside the name would change the script if the path were
        // pasted into its text.
        const QString path = QStringLiteral("/tmp/a b\"; do shell script \"rm -rf ~\".gif");
        const tool::Result result = osascript::run(QStringLiteral("on run argv\nend run\n"), {path}, limit);
        QVERIFY(result.started);
        QTEST(result.exit_code, "exit_code");
        QTEST(result.timed_out, "timed_out");
        QTEST(result.output, "output");
        QTEST(result.errors, "errors");
        // The script arrives on standard input; the path only as the argument after "-".
        QCOMPARE(logged("args"), "-\n" + path.toUtf8() + "\n");
        QCOMPARE(logged("script"), QByteArray("on run argv\nend run\n"));
    }

    void osascript_that_cannot_start()
    {
        // An earlier test may have left its osascript here, so it is removed to make the start
        // fail.
        QFile::remove(_tools.folder() + QStringLiteral("/osascript"));
        const tool::Result result = osascript::run(QString(), {}, 1000);
        QVERIFY(!result.started);
        QVERIFY(!result.start_error.isEmpty());
        const clipboard::CopyResult copied = clipboard_mac::copy_gif(gif(QStringLiteral("x.gif")));
        QVERIFY(!copied.ok);
        // The start error reaches the caller unchanged, not replaced by the general osascript
        // message.
        QCOMPARE(copied.error, result.start_error);
    }

    void macos_copy_answers_data()
    {
        QTest::addColumn<QByteArray>("then");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("ok") << QByteArray("echo ok") << true << "";
        // The output is trimmed first and then cut: 300 x's and "  boom" leave 194 + 6 = 200
        // characters. Cutting before trimming would leave only 191 x's.
        QTest::newRow("error output, last 200 characters")
            << QByteArray("printf 'x%.0s' {1..300} >&2; echo '  boom  ' >&2; exit 1") << false
            << QString(194, QLatin1Char('x')) + "  boom";
        QTest::newRow("silent failure") << QByteArray("exit 1") << false << "osascript lỗi";
        // Success needs the word "ok" in the output; a zero exit code alone is not enough.
        QTest::newRow("exit 0 without ok") << QByteArray("echo done") << false << "osascript lỗi";
    }
    void macos_copy_answers()
    {
        QFETCH(QByteArray, then);
        osascript_doing(then);
        const QString path = gif(QStringLiteral("bản sao 'mới'.gif"));
        const clipboard::CopyResult result = clipboard_mac::copy_gif(path);
        QTEST(result.ok, "ok");
        QTEST(result.error, "error");
        QCOMPARE(logged("args"), "-\n" + path.toUtf8() + "\n");
        // The file name must reach osascript as an argument only, so its quotes cannot disturb the
        // script.
        QVERIFY(!logged("script").contains("bản sao"));
        QVERIFY(logged("script").contains("public.file-url"));
    }

    void macos_reading_the_pasteboard()
    {
        // The ends are trimmed but the space inside the name stays.
        osascript_doing("printf '  /tmp/a b.gif \\n'");
        QCOMPARE(clipboard_mac::current_file(), QStringLiteral("/tmp/a b.gif"));
        // Output printed before a failing exit is discarded, even when it looks like a path.
        osascript_doing("echo /tmp/a.gif; exit 1");
        QCOMPARE(clipboard_mac::current_file(), QString());
        // Empty and blank lines between the types are dropped.
        osascript_doing("printf 'public.file-url\\n\\n  \\npublic.utf8-plain-text\\n'");
        QCOMPARE(clipboard_mac::clipboard_types(), (QStringList{"public.file-url", "public.utf8-plain-text"}));
        QVERIFY(clipboard_mac::clipboard_has_gif());
        // Either file type is enough for a yes, this one or public.file-url; image data such as
        // public.tiff is not.
        osascript_doing("echo NSFilenamesPboardType");
        QVERIFY(clipboard_mac::clipboard_has_gif());
        osascript_doing("echo public.tiff");
        QVERIFY(!clipboard_mac::clipboard_has_gif());
    }
};

// The clipboard needs a running QGuiApplication, so the main without an application object would
// not do here.
QTEST_MAIN(TestClipboard)
#include "test_clipboard.moc"
