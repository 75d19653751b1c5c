// The single-instance guard: a later start knocks and ends, the first copy hears it and comes forward, a socket
// left by a killed copy is taken over, and the socket is the user's own.
#include "core/base/identity.h"
#include "support/spawn.h"
#include "ui/single_instance.h"
#include "ui/startup.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket file nobody listens on, as a copy killed while running leaves it.
bool leave_stale_socket(const QString& path)
{
    // Uses plain system calls because a QLocalServer removes its socket file when it closes, and
    // here the file has to stay.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // The >= keeps one byte for the closing zero, which the zeroed address already holds: with a
    // sun_path of 108 bytes, a path may have at most 107.
    if (fd < 0 || size_t(bytes.size()) >= sizeof(address.sun_path))
        return false;
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    // bind creates the file. listen is never called and closing the descriptor doesn't delete the
    // file, so later connections are refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// True if something accepts a connection on the socket within a second. The connection is dropped
// on return, without any message sent.
bool answers(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(1000);
}

// The program itself, started as a user would start it.
struct Program {
    QProcess process;

    // Starts the binary named by VELLUMO_BINARY. It inherits this process's environment, including
    // the XDG_RUNTIME_DIR set in initTestCase, so it meets the tests' own socket and not that of a
    // copy the user has running.
    explicit Program(const QStringList& args = {}, const QString& folder = {},
                     const QList<std::pair<QString, QString>>& variables = {})
    {
        process.setWorkingDirectory(folder);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Inserted last, so a caller's variable wins over an inherited one or the offscreen
        // platform.
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("VELLUMO_BINARY"), args);
    }
    // Ends a program that is still running, so that a failed check leaves none behind; waiting
    // lets the process be gone before the QProcess is destroyed.
    ~Program()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

}  // namespace

// Most tests claim the guard in this process and then make a second claim, either here or by
// starting the real program. All of them share one socket path inside a private runtime folder, so
// they depend on cleanup removing that file between tests.
class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir _runtime;  // made with owner-only permissions, as a runtime folder must be
    // Full path of the socket file, worked out once in initTestCase.
    QString _name;

private slots:
    void initTestCase()
    {
        QVERIFY(_runtime.isValid());
        // Has to come before server_name, which builds its path from this variable. Programs
        // started later inherit it too.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(_runtime.path()));
        _name = SingleInstance::server_name(identity::current().CHANNEL);
    }

    // Runs after each test, when the guards held in its locals are already gone, and clears a
    // socket file left behind so the next claim starts fresh.
    void cleanup() { QFile::remove(_name); }

    void name_lives_in_the_users_runtime_folder()
    {
        QCOMPARE(_name, _runtime.filePath(QStringLiteral("Vellumo-%1-mot-ban").arg(identity::current().CHANNEL)));
        QCOMPARE(SingleInstance::server_name(QStringLiteral("external")),
                 _runtime.filePath(QStringLiteral("Vellumo-external-mot-ban")));
    }

    void first_copy_listens_only_for_its_user()
    {
        const std::unique_ptr<SingleInstance> first = SingleInstance::claim(_name);
        QVERIFY(first);
        QVERIFY(first->listening());
        // Only the group and other bits are compared; what the owner may do is left open.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(_name).permissions() & others, QFile::Permissions());
    }

    // The second claim returns null, which tells the caller to end, while the first copy gets the
    // signal and goes on listening.
    void second_claim_knocks_and_yields()
    {
        const std::unique_ptr<SingleInstance> first = SingleInstance::claim(_name);
        QVERIFY(first);
        QSignalSpy knocked(first.get(), &SingleInstance::knocked);
        QVERIFY(!SingleInstance::claim(_name));
        // Both sides live on one thread, so the knock is only delivered once this wait runs the
        // event loop.
        QVERIFY(knocked.wait(2000));
        QVERIFY(first->listening());
    }

    // A copy that reopens itself lets its socket go first, so the new copy starts instead of knocking.
    void released_guard_lets_the_next_copy_start()
    {
        const std::unique_ptr<SingleInstance> first = SingleInstance::claim(_name);
        // held() gives access to the current guard without passing it around.
        QCOMPARE(SingleInstance::held(), first.get());
        first->release();
        QVERIFY(!first->listening());
        std::unique_ptr<SingleInstance> next = SingleInstance::claim(_name);
        QVERIFY(next);
        QVERIFY(next->listening());
        // The name has to be free again before the first guard can take it back.
        next.reset();
        first->reclaim();
        QVERIFY(first->listening());
        // After reclaiming, the first copy turns others away as it did before the release.
        QVERIFY(!SingleInstance::claim(_name));
    }

    void stale_socket_of_a_killed_copy_is_taken_over()
    {
        QVERIFY(leave_stale_socket(_name));
        // Checks the premise: the file exists but nobody answers, which is how a dead copy differs
        // from a live one.
        QVERIFY(!answers(_name));
        const std::unique_ptr<SingleInstance> first = SingleInstance::claim(_name);
        QVERIFY(first);
        QVERIFY(first->listening());
        // No event loop runs here, but the system completes connections to a listening socket by
        // itself.
        QVERIFY(answers(_name));
    }

    void second_program_exits_and_raises_the_first_window()
    {
        if (!spawn::QPROCESS_WORKS)
            QSKIP("QProcess cannot start the program in this build");
        const std::unique_ptr<SingleInstance> first = SingleInstance::claim(_name);
        QVERIFY(first);
        QWidget window;
        window.showMinimized();
        QVERIFY(window.isMinimized());
        connect(first.get(), &SingleInstance::knocked, &window, [&window] { app::bring_forward(&window); });

        Program second;
        // This wait doesn't run the test's event loop, so the knock stays unread until QTRY_VERIFY
        // below spins it. The second program has to finish without a reply from the window.
        QVERIFY(second.process.waitForFinished(20000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }

    void program_started_after_a_crash_becomes_the_first()
    {
        if (!spawn::QPROCESS_WORKS)
            QSKIP("QProcess cannot start the program in this build");
        {
            // The first copy starts with a path that does not exist: it opens its window all the same.
            Program crashed({QStringLiteral("/nowhere/không có.mov")});
            // The socket file appearing is the sign that the program has come far enough to be the
            // first copy.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(_name), 20000);
            // Not having ended within half a second shows that the missing video did not stop it.
            QVERIFY(!crashed.process.waitForFinished(500));
            crashed.process.kill();  // SIGKILL: the socket file stays behind
            QVERIFY(crashed.process.waitForFinished(5000));
        }
        QVERIFY(QFileInfo::exists(_name));
        QVERIFY(!answers(_name));

        Program next;
        // Asks for an answer instead of looking for the file, since the crashed copy's file is
        // already there.
        QTRY_VERIFY_WITH_TIMEOUT(answers(_name), 20000);
        QVERIFY(!next.process.waitForFinished(500));  // it kept running: it is the first copy now
    }

    // Each row gives raw bytes and the path and token to be read from them. Bytes that aren't a
    // valid knock give both empty, so a stranger's message can't open a file.
    void knock_message_carries_the_path_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("token");
        const QString path = QStringLiteral("/tmp/a b/Été 01.mov");
        const QByteArray token("gnome-shell/Vellumo/2741-0-host_TIME81");
        QTest::newRow("bare knock") << QByteArray("len") << QString() << QByteArray();
        QTest::newRow("path") << SingleInstance::_message({path, {}}) << path << QByteArray();
        QTest::newRow("token") << SingleInstance::_message({{}, token}) << QString() << token;
        QTest::newRow("path and token") << SingleInstance::_message({path, token}) << path << token;
        // A line feed in the token would shift the lines of the message. The token alone is
        // dropped and the path still arrives.
        QTest::newRow("a token that would break the line is left out")
            << SingleInstance::_message({path, "a\nb c"}) << path << QByteArray();
        QTest::newRow("another program's bytes") << QByteArray("hello\n/etc/passwd") << QString() << QByteArray();
        // The first line must be "len" exactly; merely beginning with it is not enough.
        QTest::newRow("a longer first word") << QByteArray("lenient\n/etc/passwd") << QString() << QByteArray();
        // Four bytes of header plus MAX_MESSAGE bytes go over the limit, and the message is
        // ignored as a whole, not cut to size.
        QTest::newRow("too long") << QByteArray("len\n") + QByteArray(SingleInstance::MAX_MESSAGE, 'a') << QString()
                                  << QByteArray();
    }

    void knock_message_carries_the_path()
    {
        QFETCH(QByteArray, message);
        const SingleInstance::Knock knock = SingleInstance::_knock_of(message);
        QTEST(knock.path, "path");
        QTEST(knock.token, "token");
        // An empty knock is written as just "len", the same bytes as the bare knock row.
        QCOMPARE(SingleInstance::_message({}), QByteArray("len"));
    }

    void second_claim_hands_over_its_path_and_token()
    {
        const std::unique_ptr<SingleInstance> first = SingleInstance::claim(_name);
        QVERIFY(first);
        QSignalSpy knocked(first.get(), &SingleInstance::knocked);
        QVERIFY(!SingleInstance::claim(_name, {QStringLiteral("/videos/cảnh 3.mp4"), "kde-token-17"}));
        QVERIFY(knocked.wait(2000));
        // The signal's first argument is the path, its second the token.
        QCOMPARE(knocked.at(0).at(0).toString(), QStringLiteral("/videos/cảnh 3.mp4"));
        QCOMPARE(knocked.at(0).at(1).toByteArray(), QByteArray("kde-token-17"));
    }

    // As a Wayland launcher starts it: the token in its environment goes to the first copy with the video.
    void second_program_hands_its_video_and_token_to_the_first()
    {
        if (!spawn::QPROCESS_WORKS)
            QSKIP("QProcess cannot start the program in this build");
        QTemporaryDir folder;
        // The file stays empty: the first copy here is only a guard with a spy on it, so nothing
        // loads the video.
        QFile video(folder.filePath(QStringLiteral("hai bản.mp4")));
        QVERIFY(video.open(QIODevice::WriteOnly));
        video.close();
        const std::unique_ptr<SingleInstance> first = SingleInstance::claim(_name);
        QVERIFY(first);
        QSignalSpy knocked(first.get(), &SingleInstance::knocked);
        // Named relative to its own folder, as a file manager may start it.
        Program second({QStringLiteral("hai bản.mp4")}, folder.path(), {{"XDG_ACTIVATION_TOKEN", "wl-token-5"}});
        QVERIFY(second.process.waitForFinished(20000));
        QCOMPARE(second.process.exitCode(), 0);
        QTRY_COMPARE(knocked.count(), 1);
        // The second program has to make the path absolute before sending it, because the first
        // runs in another folder, where the relative name would point elsewhere.
        QCOMPARE(knocked.at(0).at(0).toString(), QFileInfo(video).absoluteFilePath());
        QCOMPARE(knocked.at(0).at(1).toByteArray(), QByteArray("wl-token-5"));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
