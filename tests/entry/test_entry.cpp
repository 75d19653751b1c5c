// The command-line modes, run as the real program.
#include "support/clips.h"
#include "support/gif_reader.h"
#include "support/http_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What one finished run of the program left behind. run() fills it in, and hands back a default
// one when the program did not start or did not end within its time. A test that compares `code`
// with 0, 1 or 2 therefore fails on such a run without asking separately whether it ended.
struct Run {
    // -1 stands for every run without an exit code of its own: not started, out of time, or ended
    // by a signal. A real exit code on this platform lies in 0 … 255, so the two cannot be
    // confused.
    int code = -1;
    // Standard output without its empty lines, so an index counts the lines that hold text. Tests
    // read it with value(i), which gives an empty string past the end: a run that printed too
    // little fails a comparison instead of stopping the whole test on an assertion.
    QStringList lines;
    QStringList errors;
};

// What the program may take, each unlimited at 0: `file_kb` caps the size of every file it writes, as a
// full disk would (a write past the cap then fails instead of ending the program); `memory_kb` caps its
// address space, as a small machine or `ulimit -v` does.
struct Caps {
    int file_kb = 0;
    int memory_kb = 0;
};

// Runs the binary VELLUMO_BINARY names and blocks until it ends. `env` is laid over a copy of this
// process's environment, `folder` is where relative names in `args` are resolved (null: the test's
// own working directory), and `caps` are set by a shell that then turns into the program.
Run run(const QStringList& args, const QHash<QString, QString>& env = {}, Caps caps = {}, const QString& folder = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These four change the channel, version, token and update host that the expected lines spell
    // out. They are dropped before `env` is applied: a value from the developer's shell cannot
    // reach the program, while one a test passes itself still does.
    for (const char* name : {"VELLUMO_CHANNEL", "VELLUMO_VERSION", "VELLUMO_UPDATE_TOKEN", "VELLUMO_UPDATE_HOST"})
        environment.remove(QLatin1String(name));
    // A null value takes the variable away.
    for (auto it = env.begin(); it != env.end(); ++it)
        if (it.value().isNull())
            environment.remove(it.key());
        else
            environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    // Limits set with ulimit are inherited through exec, so a shell sets them and then becomes the
    // program. With file_kb = 1 the script reads: ulimit -f 1; trap '' XFSZ; exec "$0" "$@".
    // Without caps no shell is involved.
    if (caps.file_kb > 0 || caps.memory_kb > 0) {
        QString capped;
        // Going past the file limit raises SIGXFSZ, whose default action ends the process. A
        // signal ignored in the shell stays ignored after exec, so the program gets a failed
        // write() instead and has to report it.
        if (caps.file_kb > 0)
            capped += QStringLiteral("ulimit -f %1; trap '' XFSZ; ").arg(caps.file_kb);
        if (caps.memory_kb > 0)
            capped += QStringLiteral("ulimit -v %1; ").arg(caps.memory_kb);
        // The first word after a -c script becomes $0, here the binary, and the rest are "$@",
        // quoted so that names with spaces stay whole. exec keeps the process the same one, so the
        // exit code and the signal seen below are the program's and not the shell's.
        capped += QStringLiteral("exec \"$0\" \"$@\"");
        process.start(QStringLiteral("/bin/sh"), QStringList{"-c", capped, qEnvironmentVariable("VELLUMO_BINARY")} + args);
    } else {
        process.start(qEnvironmentVariable("VELLUMO_BINARY"), args);
    }
    // Also false when the program could not be started. After a timeout the QProcess destructor
    // kills what still runs, so a hanging run does not outlive its test.
    if (!process.waitForFinished(60000))
        return {};
    Run result;
    // exitCode() means nothing after a crash, so a run ended by a signal is mapped to -1 rather
    // than to a number that might pass for success.
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Bytes that are not UTF-8 become U+FFFD here, so file names that are not text can be compared
    // in messages but not recovered from them.
    result.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.errors = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
}

// What --info prints when no VELLUMO_ variable is set. Two tests compare the whole list, so an
// added, dropped or reordered line fails both. The version here also stands in
// updatetest_without_a_route_to_the_feed and has to change together with it.
const QStringList INTERNAL_INFO{
    "Vellumo 2.7.25 · kênh internal [MẶC ĐỊNH (không đọc được _build)]",
    "  kho cập nhật: orvanedev/vellumo-internal",
    "  token: không",
    "  reelgrab: có",
    "  refs: có",
    "  updates: có",
    "  ask_where: có",
    "  cutdeck: có",
};

// A release feed on 127.0.0.1 with a latest release tagged `tag`, or none (404) when `tag` is empty.
struct Feed {
    // Has to answer while run() blocks the test's thread in waitForFinished(), and to live until
    // that run is over: keep the Feed in a variable of the test, not in a temporary inside the
    // call to environment().
    http::Server server;

    explicit Feed(const QString& tag)
    {
        // Leaving without a route is what makes the feed answer 404; the server itself still
        // listens, so this is a refusal by the feed and not a failed connection.
        if (tag.isEmpty())
            return;
        // The tag goes into the asset name as it stands: "v3.7.19" gives Vellumo-v3.7.19.zip,
        // which the updatetest rows expect to be printed. No route is set for the download address
        // under /dl/, so this feed can announce a version but not deliver it.
        const QJsonObject zip{{"name", "Vellumo-" + tag + ".zip"},
                              {"browser_download_url", server.origin() + "/dl/Vellumo-" + tag + ".zip"}};
        const QJsonObject release{{"tag_name", tag}, {"body", "notes"}, {"assets", QJsonArray{zip}}};
        // This is the repository --info names for the external channel, which is why environment()
        // also sets that channel: the internal one names another repository.
        server.route("/repos/orvanedev/vellumo-releases/releases/latest", {200, QJsonDocument(release).toJson()});
    }

    // Points a run at this server and fixes the running version at 3.7.18, against which the tags
    // are compared: v3.7.19 and v3.8 are newer, v3.7.18 is the same.
    QHash<QString, QString> environment() const
    {
        return {{"VELLUMO_CHANNEL", "external"}, {"VELLUMO_VERSION", "3.7.18"}, {"VELLUMO_UPDATE_HOST", server.origin()}};
    }
};

}  // namespace

// The tests start the real binary, mostly through run(), and compare its exit code, its printed
// lines and the files it leaves with literal expectations, so a changed wording in the program
// needs the same change here. Qt Test calls initTestCase() first, and each `_data` slot before the
// test of the same name. `_clip` and the folder are shared by all tests: a test that writes should
// use a name of its own in `_dir` or a folder of its own, and leave `_clip` as it is.
class TestEntry : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // 20 numbered frames of 256x144 at 30000/1001 fps, so 20 × 1001 / 30000 ≈ 0.667 s. Frame
    // counts and sizes expected throughout the export tests are worked out from these figures.
    // Some tests reach the same file through hard links, where writing in place would change it
    // for every later test.
    QString _clip;
    QString _long;  // made by the first test that needs it

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() makes Qt Test skip the other tests, so an unset or wrong
        // VELLUMO_BINARY is reported once here instead of as a failed run in each of them.
        QVERIFY(QFileInfo(qEnvironmentVariable("VELLUMO_BINARY")).isExecutable());
        clips::Spec spec;
        // A rate that is no whole number: the program has to show it as 29.97. The file name below
        // carries spaces and accents, so every run that takes the clip also checks that such a
        // name arrives intact.
        spec.rate = QStringLiteral("30000/1001");
        spec.frames = 20;
        _clip = clips::numbered(_dir.filePath(QStringLiteral("clip với dấu cách.mp4")), spec);
    }

    void info_of_a_development_build()
    {
        const Run result = run({QStringLiteral("--info")});
        QCOMPARE(result.code, 0);
        QCOMPARE(result.lines, INTERNAL_INFO);
    }

    void info_follows_the_environment_and_never_shows_the_token()
    {
        // The channel is given with spaces and a capital, yet the run must print plain "external":
        // the value is trimmed and its case ignored. With the token set, its line says just "có";
        // since all lines are compared, the value itself cannot slip into standard output
        // unnoticed.
        const Run result = run({QStringLiteral("--info")},
                               {{"VELLUMO_CHANNEL", " External "}, {"VELLUMO_UPDATE_TOKEN", "s3cr3t-value"}});
        QCOMPARE(result.code, 0);
        const QStringList expected{
            "Vellumo 3.7.18 · kênh external [MẶC ĐỊNH (không đọc được _build)]",
            "  kho cập nhật: orvanedev/vellumo-releases",
            "  token: có",
            "  reelgrab: không",
            "  refs: không",
            "  updates: có",
            "  ask_where: không",
            "  cutdeck: không",
        };
        QCOMPARE(result.lines, expected);
    }

    void first_mode_in_order_wins()
    {
        // --info stands last on the command line and still wins, so the order meant is the
        // program's own and not that of the arguments. Had --export been taken, the run would have
        // ended with 2 for want of an -o.
        const Run result = run({QStringLiteral("--export"), _clip, QStringLiteral("--selftest"), _clip, QStringLiteral("--info")});
        QCOMPARE(result.code, 0);
        QCOMPARE(result.lines, INTERNAL_INFO);
    }

    void fetchtest_in_the_external_build_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no link") << QStringList{"--fetchtest"};
        QTest::newRow("with a link") << QStringList{"--fetchtest", "https://example.com/v"};
    }
    void fetchtest_in_the_external_build()
    {
        QFETCH(QStringList, args);
        // A feature this channel does not have is an answer and not a failure: exit code 0 and the
        // same single line, whether or not a link follows.
        const Run result = run(args, {{"VELLUMO_CHANNEL", "external"}});
        QCOMPARE(result.code, 0);
        QCOMPARE(result.lines, QStringList{"bản Ngoài không có Reelgrab — không có gì để thử ở đây"});
    }

    void selftest_reads_a_clip_and_writes_a_gif()
    {
        const Run result = run({QStringLiteral("--selftest"), _clip});
        QCOMPARE(result.lines.value(0), QStringLiteral("clip với dấu cách.mp4: 256x144 · 29.97 fps · H.264"));
        QCOMPARE(result.lines.value(1), QStringLiteral("đọc bảng pts OK — 20 frame"));
        // The size depends on the encoder, so it is left open, but it has to start with a digit
        // from 1 to 9: a GIF reported as 0 KB does not pass.
        QVERIFY2(QRegularExpression(QStringLiteral("^xuất GIF OK — 256x144 @ 12.5 fps, [1-9][0-9]* KB$"))
                     .match(result.lines.value(2))
                     .hasMatch(),
                 qPrintable(result.lines.value(2)));
        // Checked after the lines, so when a run goes wrong the first failure shows what it
        // printed and not just a number.
        QCOMPARE(result.code, 0);
    }

    // A name whose bytes are not UTF-8 opens that very file, in both modes that read one.
    void a_name_that_is_not_utf8_opens_that_file_data()
    {
        QTest::addColumn<QString>("mode");
        // --selftest ends with its verdict on the GIF, while --export ends with a summary that
        // opens with the path written, hence the folder as the expected start.
        QTest::addColumn<QString>("last_line");  // how the run's last line starts
        QTest::newRow("--selftest") << "--selftest" << "xuất GIF OK — 256x144";
        QTest::newRow("--export") << "--export" << _dir.path();
    }
    void a_name_that_is_not_utf8_opens_that_file()
    {
        QFETCH(QString, mode);
        QFETCH(QString, last_line);
        // The bytes ff and fe occur in no valid UTF-8. The literal is split after \xfe because a
        // hex escape takes every hex digit that follows, and the "b" of "bytes" is one.
        const QByteArray name = QFile::encodeName(_dir.path()) + "/bad\xff\xfe" "bytes.mp4";
        ::unlink(name.constData());
        // A hard link gives the clip a second name without copying it. link() fails on a name that
        // exists, and both rows use the same one, so the name is removed first.
        QVERIFY(::link(QFile::encodeName(_clip).constData(), name.constData()) == 0);
        // QProcess hands arguments on as text; the shell hands on the bytes printf makes.
        QProcess process;
        // $0 is the binary, $1 the mode and $2 the folder. The doubled backslashes reach the shell
        // as \377\376, which printf turns into the two raw bytes. Both modes get the -o, and
        // --selftest has to end with 0 in spite of it.
        const QString script = QStringLiteral("exec \"$0\" \"$1\" \"$(printf '%s/bad\\377\\376bytes.mp4' \"$2\")\" -o \"$2/lạ.gif\"");
        process.start(QStringLiteral("/bin/sh"), {"-c", script, qEnvironmentVariable("VELLUMO_BINARY"), mode, _dir.path()});
        QVERIFY(process.waitForFinished(60000));
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(process.exitCode() == 0, qPrintable(lines.join('\n') + QString::fromUtf8(process.readAllStandardError())));
        // With no output at all the index is -1, for which value() gives an empty string: the
        // check fails and prints what there was instead of asserting.
        QVERIFY2(lines.value(lines.size() - 1).startsWith(last_line), qPrintable(lines.join('\n')));
        // Just the self-test starts with the name of the file. Each of the two raw bytes is shown
        // as one U+FFFD, so the name stays readable in a message although it is no text.
        if (mode == QLatin1String("--selftest"))
            QCOMPARE(lines.value(0), QString::fromUtf8("bad\uFFFD\uFFFDbytes.mp4: 256x144 · 29.97 fps · H.264"));
    }

    void an_output_name_that_is_not_utf8_gets_exactly_those_bytes_data()
    {
        QTest::addColumn<QString>("before");  // what is at OUT before: nothing, another file, the source
        QTest::newRow("a new file") << "";
        QTest::newRow("over an earlier GIF") << "gif";
        QTest::newRow("the source itself") << "source";
    }
    void an_output_name_that_is_not_utf8_gets_exactly_those_bytes()
    {
        QFETCH(QString, before);
        // A new folder for each row, so that the listing at the end shows what this one run left
        // and nothing from the rows before.
        QTemporaryDir folder;
        const QByteArray bad = QFile::encodeName(folder.path()) + "/out\xff\xfe" "name.gif";
        const bool is_source = before == QLatin1String("source");
        // OUT becomes a hard link to the clip, and the command below names this same path as the
        // source too: input and output are one file under a name that is not text.
        if (is_source)
            QVERIFY(::link(QFile::encodeName(_clip).constData(), bad.constData()) == 0);
        if (before == QLatin1String("gif")) {
            // Made with the system call so that the name keeps its exact bytes. The content,
            // "earlier", is no GIF, so finding GIF89a at the start afterwards shows that the old
            // file was replaced.
            const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0 && ::write(fd, "earlier", 7) == 7);
            ::close(fd);
        }
        // QProcess hands arguments on as text; the shell hands on the bytes printf makes.
        const QString script = QStringLiteral(
            "exec \"$0\" --export \"$(printf \"$1\" \"$2\")\" -o \"$(printf '%s/out\\377\\376name.gif' \"$3\")\" --duration 1");
        QProcess process;
        // $1 is a printf format and $2 its argument. For the source row they yield the folder plus
        // the odd name, otherwise "%s" yields the clip's path unchanged. $3 is the folder OUT goes
        // to. The clip lasts 0.667 s, so the --duration of 1 reaches past its end and must be
        // accepted all the same.
        process.start(QStringLiteral("/bin/sh"),
                      {"-c", script, qEnvironmentVariable("VELLUMO_BINARY"),
                       is_source ? QStringLiteral("%s/out\\377\\376name.gif") : QStringLiteral("%s"),
                       is_source ? folder.path() : _clip, folder.path()});
        QVERIFY(process.waitForFinished(60000));
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QFile made;
        const int fd = ::open(bad.constData(), O_RDONLY | O_CLOEXEC);
        // The file is opened by descriptor because its name cannot go through a QString and back.
        // AutoCloseHandle hands the descriptor to `made`, which closes it; closing it here as well
        // would be a second close.
        QVERIFY(fd >= 0 && made.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const QByteArray head = made.read(6);
        if (is_source) {
            // Recognising the source must work for a name that is no text too. The message shows
            // it with two U+FFFD for its two bytes, and the size shows that the name still leads
            // to a file as long as the clip.
            QCOMPARE(process.exitCode(), 2);
            QVERIFY2(errors.contains(QStringLiteral("out\uFFFD\uFFFDname.gif: đây chính là file nguồn")), qPrintable(errors));
            QCOMPARE(made.size(), QFileInfo(_clip).size());
        } else {
            QVERIFY2(process.exitCode() == 0, qPrintable(errors));
            QCOMPARE(head, QByteArray("GIF89a"));
        }
        // Nothing else is left in the folder: no stand-in, no file under the name a text makes of it.
        // (Read by the system's bytes: Qt's listing leaves out a name that is no text.)
        QList<QByteArray> left;
        DIR* listing = ::opendir(QFile::encodeName(folder.path()).constData());
        QVERIFY(listing);
        while (const dirent* entry = ::readdir(listing))
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                left << QByteArray(entry->d_name);
        ::closedir(listing);
        // Expected in all three rows: whether the GIF was new, replaced another or was refused,
        // the folder holds exactly one entry, under the raw bytes. With a single entry the
        // unspecified order of readdir() does not matter.
        QCOMPARE(left, QList<QByteArray>{"out\xff\xfe" "name.gif"});
    }

    void selftest_of_a_stream_without_duration_exports_one_second()
    {
        clips::Spec raw;
        raw.frames = 40;
        // A bare H.264 stream has no container around it, so nothing states a duration and the
        // frame table has to be built by reading the packets.
        raw.extra = {QStringLiteral("-f"), QStringLiteral("h264")};
        const QString stream = clips::numbered(_dir.filePath(QStringLiteral("raw.h264")), raw);
        const Run result = run({QStringLiteral("--selftest"), stream});
        // No packet is timed, yet every frame is in the table.
        QCOMPARE(result.lines.value(1), QStringLiteral("đọc bảng pts OK — 40 frame"));
        QVERIFY2(result.lines.value(2).startsWith(QStringLiteral("xuất GIF OK — 256x144 @ 12.5 fps")),
                 qPrintable(result.lines.join('\n')));
        QCOMPARE(result.code, 0);
    }

    void selftest_failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("line");
        QTest::newRow("no path") << QStringList{"--selftest"} << "Thiếu đường dẫn file sau --selftest";
        // The mode is found behind other words as well, and what precedes it is not taken for its
        // path: "video.mp4" does not stand in for the missing argument.
        QTest::newRow("no path after other words")
            << QStringList{"video.mp4", "--verbose", "--selftest"} << "Thiếu đường dẫn file sau --selftest";
        QTest::newRow("missing file") << QStringList{"--selftest", "/nowhere/x.mp4"}
                                      << "KHÔNG MỞ ĐƯỢC: Không tìm thấy file /nowhere/x.mp4";
        // pipe:0 is FFmpeg's spelling for standard input. It has to be refused by name, for run()
        // leaves that input open and empty and reading from it would last until the time limit.
        QTest::newRow("a name that is an address")
            << QStringList{"--selftest", "pipe:0"} << "KHÔNG MỞ ĐƯỢC: Không mở được pipe:0: Vellumo chỉ mở file trên máy, không mở địa chỉ.";
        QTest::newRow("audio only") << QStringList{"--selftest", clips::audio_only(_dir.filePath("a.wav"))}
                                    << "KHÔNG MỞ ĐƯỢC: File không có video stream.";
        // Opening a named pipe for reading blocks until someone writes to it, and nobody does
        // here. The kind of file must be checked before FFmpeg opens it, or the run would hang.
        // `_data` slots run before the rows they list, so the pipe is there in time.
        const QString pipe = clips::fifo(_dir.filePath(QStringLiteral("ống selftest.mp4")));
        QTest::newRow("named pipe") << QStringList{"--selftest", pipe}
                                    << "KHÔNG MỞ ĐƯỢC: Không đọc được " + pipe + ": đây không phải là một file thường.";
    }
    void selftest_failures()
    {
        QFETCH(QStringList, args);
        const Run result = run(args);
        QCOMPARE(result.code, 2);
        // QTEST compares with the column "line" of the current row, which is why that column is
        // not fetched above.
        QTEST(result.lines.value(0), "line");
    }

    void dllcheck_reports_the_ffmpeg_layer()
    {
        const Run result = run({QStringLiteral("--dllcheck")});
        QCOMPARE(result.code, 0);
        const QString folder = QFileInfo(qEnvironmentVariable("VELLUMO_BINARY")).absolutePath();
        QCOMPARE(result.lines.value(0), QStringLiteral("thư mục app: ") + folder);
        // The binary under test runs from a build folder with no FFmpeg libraries packed beside
        // it: no dll is counted and both library folders are reported absent. The last line must
        // still say that FFmpeg loaded, so these findings are information and not errors.
        QVERIFY(result.lines.contains(QStringLiteral("  %1 -> 0 dll").arg(folder)));
        QVERIFY(result.lines.contains(QStringLiteral("  %1/av.libs -> KHÔNG CÓ").arg(folder)));
        QVERIFY(result.lines.contains(QStringLiteral("  %1/av -> KHÔNG CÓ").arg(folder)));
        QVERIFY2(result.lines.last().startsWith(QStringLiteral("nạp FFmpeg OK — libavutil ")),
                 qPrintable(result.lines.last()));
    }

    void export_mode_writes_a_gif_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("summary");
        // 0.667 s: slots from 0 to 64 cs, the last showing 3 cs.
        QTest::newRow("whole clip, sd preset") << QStringList{} << ": 256x144 @ 12.5 fps, 9 frame, ";
        // 0.42 − 0.4 = 0.02 s is the shortest stretch accepted and still gives one frame. One step
        // less, an end of 0.41, is among the refused arguments further down; the two rows fix the
        // limit from both sides.
        QTest::newRow("end at the shortest stretch") << QStringList{"--start", "0.4", "--end", "0.42", "--fps", "10"}
                                                     << ": 256x144 @ 10 fps, 1 frame, ";
        // Height 72 is half of 144, so the width follows as 128; 0.4 s at 10 fps makes 4 frames.
        QTest::newRow("explicit stretch and size")
            << QStringList{"--start", "0.2", "--duration", "0.4", "--fps", "10", "--height", "72"}
            << ": 128x72 @ 10 fps, 4 frame, ";
        // Never larger than the source, whatever is asked.
        QTest::newRow("a height above the source's") << QStringList{"--height", "720"} << ": 256x144 @ 12.5 fps, 9 frame, ";
        QTest::newRow("a width above the source's") << QStringList{"--width", "1000"} << ": 256x144 @ 12.5 fps, 9 frame, ";
        // The height follows from the width: 100 × 144 / 256 = 56.25, so 56. The stretch of 0.4 s
        // at double speed plays for 0.2 s, which is 2 frames at 10 fps.
        QTest::newRow("end, width, speed and reverse")
            << QStringList{"--start", "0.1", "--end", "0.5", "--width", "100", "--fps", "10", "--speed", "2",
                           "--reverse"}
            << ": 100x56 @ 10 fps, 2 frame, ";
        // At 12.5 fps a frame lasts 8 cs, so 0.4 s has slots at 0, 8, 16, 24 and 32 cs: 5 frames.
        // The FFmpeg row expects the same figures, as the choice of encoder must not change the
        // timing.
        QTest::newRow("our engine") << QStringList{"--duration", "0.4", "--encoder", "vellumo"}
                                    << ": 256x144 @ 12.5 fps, 5 frame, ";
        QTest::newRow("FFmpeg's encoder") << QStringList{"--duration", "0.4", "--encoder", "ffmpeg"}
                                          << ": 256x144 @ 12.5 fps, 5 frame, ";
        // Players show a delay below 2 cs as 10 cs.
        QTest::newRow("above 50 fps plays at 50") << QStringList{"--duration", "0.4", "--fps", "60"}
                                                  << ": 256x144 @ 50 fps, 20 frame, ";
    }
    void export_mode_writes_a_gif()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, summary);
        // Named after the row, so no row finds or overwrites the GIF of another.
        const QString gif = _dir.filePath(QStringLiteral("kết quả %1.gif").arg(QTest::currentDataTag()));
        const Run result = run(QStringList{"--export", _clip, "-o", gif} + options);
        QCOMPARE(result.code, 0);
        QVERIFY2(result.lines.last().startsWith(gif + summary), qPrintable(result.lines.last()));
        // The byte count printed has to be the size on disk and end the line: a note on damaged
        // frames or closed gaps would follow it, and an intact clip must not get one.
        QVERIFY(result.lines.last().endsWith(QStringLiteral(" %1 byte").arg(QFileInfo(gif).size())));
        QVERIFY(result.lines.first().startsWith(QStringLiteral("đang xuất GIF… ")));
    }

    void export_mode_counts_the_damaged_frames_it_passed()
    {
        // Damage in the middle of the clip does not fail the export. The run ends with 0 and says
        // after the byte count how many frames were passed over, at least one; the exact number
        // depends on the decoder and is left open.
        const QString damaged = clips::damaged(_clip, _dir.filePath(QStringLiteral("hỏng.mp4")), 0.4, 0.5, clips::Damage::ZEROED);
        const QString gif = _dir.filePath(QStringLiteral("qua chỗ hỏng.gif"));
        const Run result = run({"--export", damaged, "-o", gif});
        QCOMPARE(result.code, 0);
        QVERIFY2(QRegularExpression(QStringLiteral(" byte, [1-9][0-9]* frame hỏng \\(đã bỏ qua\\)$")).match(result.lines.last()).hasMatch(),
                 qPrintable(result.lines.last()));
    }

    void export_mode_reports_a_gap_it_closed()
    {
        // Frames 25 … 49 are moved 100000 s later, so one second of video, a huge gap and another
        // second follow each other. "-fps_mode passthrough" keeps FFmpeg from filling the gap with
        // repeated frames while the clip is made. The run must count this as one jump and close
        // it.
        const QString jump = _dir.filePath(QStringLiteral("nhảy thời gian.mkv"));
        QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25", "-frames:v", "50", "-vf",
                                "setpts='if(gte(N,25),PTS+100000/TB,PTS)'", "-c:v", "libx264", "-fps_mode", "passthrough", jump}),
                 QString());
        const Run result = run({"--export", jump, "-o", _dir.filePath(QStringLiteral("nối liền.gif"))});
        QCOMPARE(result.code, 0);
        QVERIFY2(result.lines.last().endsWith(QStringLiteral(" byte, 1 chỗ thời gian nhảy vọt (đã nối liền)")),
                 qPrintable(result.lines.last()));
    }

    void export_mode_says_where_writing_failed()
    {
        const QString gif = _dir.filePath(QStringLiteral("không đủ chỗ.gif"));
        // The limit holds for every file the program writes, so either the GIF's own folder or the
        // temporary folder may be the one that fails first; the check below accepts either, as
        // long as the error names it.
        const Run result = run({"--export", _clip, "-o", gif}, {}, {.file_kb = 1});
        QVERIFY2(result.code == 2, qPrintable(result.lines.join(QLatin1Char(10)) + result.errors.join(QLatin1Char(10))));
        // A short stretch keeps its pictures in a temporary file first, which meets the limit before the GIF.
        const QString said = result.errors.join('\n');
        const auto names = [&said](const QString& folder) {
            return said.contains(QStringLiteral("Error: Không ghi được %1/").arg(QFileInfo(folder).absoluteFilePath()));
        };
        QVERIFY2(names(_dir.path()) || names(QDir::tempPath()), qPrintable(said));
        QVERIFY(!QFileInfo::exists(gif));
        // Hidden files are listed as well, so a half-written file beside the destination would
        // show up even if its name began with a dot and the pattern after it matched.
        QCOMPARE(QDir(_dir.path()).entryList({QStringLiteral("không đủ chỗ*")}, QDir::Files | QDir::Hidden), QStringList{});
    }

    void export_mode_fits_under_a_size_data()
    {
        QTest::addColumn<QString>("picture");  // a lavfi graph
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<qint64>("bytes");
        // Two kinds of picture strain the size search differently: this one moves everywhere and
        // has noise that changes from frame to frame, which compresses badly, while the plain test
        // pattern below has large flat areas. Both are 3 s of 640x360 at 25 fps.
        const QString busy = QStringLiteral("testsrc2=s=640x360:r=25:d=3[t];gradients=s=640x360:r=25:d=3:speed=0.03:seed=1:c0=0x2040a0:c1=0xe08040:nb_colors=2[g];"
                                            "[t][g]blend=all_mode=average,noise=alls=6:allf=t+u");
        const QString screen = QStringLiteral("testsrc=s=640x360:r=25:d=3");
        // The suffixes are decimal: 900K is 900 × 1000 bytes, 0.3M is 300 000 and 0.1MB is 100
        // 000; a number without a suffix counts bytes. `bytes` repeats the limit as a number for
        // the test to measure against.
        QTest::newRow("busy, quality alone") << busy << QStringList{"--height", "360"} << "900K" << qint64(900'000);
        QTest::newRow("busy, down to a lower rate") << busy << QStringList{"--height", "360"} << "250K" << qint64(250'000);
        QTest::newRow("busy at fhd, in bytes") << busy << QStringList{"--preset", "fhd"} << "2000000" << qint64(2'000'000);
        QTest::newRow("screen, 0.3 M") << screen << QStringList{"--height", "360"} << "0.3M" << qint64(300'000);
        QTest::newRow("screen, a tenth of a megabyte") << screen << QStringList{"--height", "360"} << "0.1MB" << qint64(100'000);
        QTest::newRow("screen, FFmpeg's chain") << screen << QStringList{"--height", "360", "--encoder", "ffmpeg"} << "0.3M"
                                                << qint64(300'000);
    }
    void export_mode_fits_under_a_size()
    {
        QFETCH(QString, picture);
        QFETCH(QStringList, options);
        QFETCH(QString, limit);
        QFETCH(qint64, bytes);
        const QString clip = _dir.filePath(QStringLiteral("vừa %1.mp4").arg(QTest::currentDataTag()));
        if (!QFileInfo::exists(clip))
            QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", picture + QStringLiteral(",format=yuv420p"), "-c:v", "libx264",
                                    "-preset", "ultrafast", "-crf", "18", clip}),
                     QString());
        const QString gif = _dir.filePath(QStringLiteral("vừa %1.gif").arg(QTest::currentDataTag()));
        const Run result = run(QStringList{"--export", clip, "-o", gif, "--max-size", limit} + options);
        QVERIFY2(result.code == 0, qPrintable(result.errors.join('\n')));
        const qint64 size = QFileInfo(gif).size();
        // The limit is hard from above, and the result must also use at least nine tenths of it:
        // for 900 000 bytes anything below 810 000 fails. Without the lower bound a search that
        // threw away far too much quality would pass.
        QVERIFY2(size <= bytes && size >= bytes * 9 / 10,
                 qPrintable(QStringLiteral("%1 bytes for a limit of %2; %3").arg(size).arg(bytes).arg(result.lines.join(QLatin1Char(' ')))));
        // The frames are counted by decoding the finished GIF, so the number in the summary is
        // checked against the file and not against another figure from the program.
        const qsizetype frames = gif_reader::read(gif).frames.size();
        QVERIFY(frames > 0);
        QVERIFY2(result.lines.last().endsWith(QStringLiteral(", %1 frame, %2 byte").arg(frames).arg(size)),
                 qPrintable(result.lines.last()));
    }

    void export_mode_says_when_no_settings_fit()
    {
        const QString gif = _dir.filePath(QStringLiteral("quá nhỏ.gif"));
        const Run result = run({"--export", _clip, "-o", gif, "--max-size", "100"});
        // Four frames of the smallest settings need more than 100 bytes in headers alone.
        QVERIFY2(result.code == 2, qPrintable(result.lines.filter(QStringLiteral("byte")).join(QLatin1Char(32))));
        // The refusal has to tell the user what would be possible. The size it names is captured
        // and must lie above the 100 bytes asked for, otherwise the message would contradict
        // itself.
        const QRegularExpression words(QStringLiteral("^Error: Không thể xuất GIF dưới 100 byte: nhỏ nhất có thể là khoảng ([0-9]+) byte\\.$"));
        const QRegularExpressionMatch said = words.match(result.errors.join('\n'));
        QVERIFY2(said.hasMatch(), qPrintable(result.errors.join('\n')));
        QVERIFY(said.captured(1).toLongLong() > 100);
        QVERIFY(!QFileInfo::exists(gif));
        QCOMPARE(QDir(_dir.path()).entryList({QStringLiteral("*quá nhỏ*")}, QDir::Files | QDir::Hidden), QStringList{});
    }

    // A name opens the file of exactly that name or nothing: no protocol prefix reaches FFmpeg, and the check
    // that OUT is not the source sees the file that would be read, however either is spelled.
    void export_mode_opens_only_the_file_of_that_name_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        // Rows only spell the paths here; the test builds this folder anew for each of them. The
        // names in it, clip.mp4, link.mp4, fifo.mp4, pipe:x.mp4 and sub, must match on both sides.
        const QString folder = QDir(_dir.path()).absoluteFilePath(QStringLiteral("spellings"));
        const QString clip = folder + QStringLiteral("/clip.mp4");
        const QString address = QStringLiteral("Vellumo chỉ mở file trên máy, không mở địa chỉ");
        const QString itself = QStringLiteral("đây chính là file nguồn");
        QTest::newRow("file: relative, -o the source") << "file:clip.mp4" << "clip.mp4" << 2 << address;
        QTest::newRow("file: absolute, -o the source") << "file:" + clip << clip << 2 << address;
        QTest::newRow("file:// URL, -o the source") << "file://" + clip << clip << 2 << address;
        // From here on the source is a plain path, so it gets past the check for addresses, and
        // OUT leads to the same file by another spelling: a relative name, a way through "..", a
        // symbolic link. Comparing the two texts would miss all three.
        QTest::newRow("dot slash, -o the source") << "./clip.mp4" << "clip.mp4" << 2 << itself;
        QTest::newRow("absolute, -o through ..") << clip << "sub/../clip.mp4" << 2 << itself;
        QTest::newRow("relative, -o through a link") << "clip.mp4" << "link.mp4" << 2 << itself;
        QTest::newRow("pipe:0") << "pipe:0" << "x.gif" << 2 << address;
        QTest::newRow("concat:") << "concat:clip.mp4" << "x.gif" << 2 << address;
        QTest::newRow("file: of a pipe") << "file:" + folder + "/fifo.mp4" << "x.gif" << 2 << address;
        QTest::newRow("http URL") << "http://127.0.0.1:9/clip.mp4" << "x.gif" << 2 << address;
        // The counterpart to pipe:0: a file of exactly this name exists, so the prefix is just
        // part of its name and the export succeeds.
        QTest::newRow("a file named pipe:x.mp4 is that file") << "pipe:x.mp4" << "x.gif" << 0 << QString();
        QTest::newRow("missing plain name") << "nowhere.mp4" << "x.gif" << 2
                                            << "Error: Không tìm thấy file " + folder + "/nowhere.mp4";
    }
    void export_mode_opens_only_the_file_of_that_name()
    {
        QFETCH(QString, source);
        QFETCH(QString, output);
        QFETCH(int, code);
        QFETCH(QString, error);
        QDir folder(QDir(_dir.path()).absoluteFilePath(QStringLiteral("spellings")));
        // An x.gif left by an earlier row would upset the last check below, so the folder starts
        // empty. "sub" is needed for the path "sub/../clip.mp4" to resolve at all.
        folder.removeRecursively();
        QVERIFY(folder.mkpath(QStringLiteral("sub")));
        QVERIFY(QFile::copy(_clip, folder.filePath(QStringLiteral("clip.mp4"))));
        QVERIFY(QFile::copy(_clip, folder.filePath(QStringLiteral("pipe:x.mp4"))));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("clip.mp4")), folder.filePath(QStringLiteral("link.mp4"))));
        clips::fifo(folder.filePath(QStringLiteral("fifo.mp4")));
        const qint64 size = QFileInfo(_clip).size();

        // The run's standard input stays open and empty: a source read from it (pipe:0) would hang.
        const Run result = run({"--export", source, "-o", output}, {}, {}, folder.path());
        QCOMPARE(result.code, code);
        QVERIFY2(result.errors.join('\n').contains(error), qPrintable(result.errors.join('\n')));
        // Copies were made of the clip, so their sizes can be held against the original: neither
        // possible source may have been truncated or written over, whatever the run answered.
        QCOMPARE(QFileInfo(folder.filePath(QStringLiteral("clip.mp4"))).size(), size);
        QCOMPARE(QFileInfo(folder.filePath(QStringLiteral("pipe:x.mp4"))).size(), size);
        // The output exists exactly when the run succeeded; a refused source must not leave even
        // an empty x.gif.
        QCOMPARE(QFileInfo::exists(folder.filePath(QStringLiteral("x.gif"))), code == 0);
    }

    // Stopped in the middle, an export leaves nothing: SIGINT and SIGTERM remove what it made and say so;
    // after SIGKILL the register names the destination, and the next start removes the named temporary a
    // folder without unnamed files would have held (put there by hand: this folder has O_TMPFILE).
    void export_mode_stopped_leaves_nothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("percent");  // killed once progress reaches it
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("code");
        // The codes follow the shell's custom of 128 plus the signal's number: 130 for SIGINT (2)
        // and 143 for SIGTERM (15). The -1 of the SIGKILL rows is not compared, as a killed
        // process has no exit code.
        QTest::newRow("SIGINT while decoding") << int(SIGINT) << 1 << false << 130;
        QTest::newRow("SIGTERM while writing") << int(SIGTERM) << 30 << false << 143;
        QTest::newRow("SIGINT reversed") << int(SIGINT) << 5 << true << 130;
        QTest::newRow("SIGKILL while writing") << int(SIGKILL) << 30 << false << -1;
        QTest::newRow("SIGKILL reversed") << int(SIGKILL) << 5 << true << -1;
    }
    void export_mode_stopped_leaves_nothing()
    {
        QFETCH(int, signal);
        QFETCH(int, percent);
        QFETCH(bool, reverse);
        QFETCH(int, code);
        // Large and long enough for a signal to arrive while the export is still under way. It is
        // made by the first row that runs and kept for the others, since encoding it takes time.
        if (_long.isEmpty()) {
            clips::Spec spec;
            spec.size = QSize(960, 540);
            spec.frames = 250;
            _long = clips::numbered(_dir.filePath(QStringLiteral("dài.mp4")), spec);
        }
        QDir folder(QDir(_dir.path()).absoluteFilePath(QStringLiteral("stopped")));
        folder.removeRecursively();
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString gif = folder.filePath(QStringLiteral("dừng giữa chừng.gif"));
        // The program's temporary folder is moved inside the folder under test, so that what it
        // spools there can be listed afterwards too and is not mixed with files of other programs.
        const QString spool = folder.filePath(QStringLiteral("tmp"));
        QVERIFY(folder.mkpath(spool));

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), spool);
        process.setProcessEnvironment(environment);
        QStringList args{"--export", _long, "-o", gif, "--fps", "25", "--height", "540", "--encoder", "vellumo"};
        if (reverse)
            args << "--reverse";
        process.start(qEnvironmentVariable("VELLUMO_BINARY"), args);
        QVERIFY(process.waitForStarted());
        const QRegularExpression progress(QStringLiteral("đang xuất GIF… (\\d+)%"));
        QByteArray seen;
        int reached = -1;
        QDeadlineTimer deadline(60000);
        // Output arrives in arbitrary pieces, so everything read so far is kept and parsed again
        // each round. The pattern needs the % sign, so a number cut off in the middle is not taken
        // for a smaller one. The loop also ends if the program ends or 60 s pass.
        while (reached < percent && !deadline.hasExpired() && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            seen += process.readAllStandardOutput();
            const QStringList lines = QString::fromUtf8(seen).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString& line : lines)
                if (const QRegularExpressionMatch m = progress.match(line); m.hasMatch())
                    reached = std::max(reached, m.captured(1).toInt());
        }
        // At 100 the export would be over and the signal would prove nothing, so arriving too late
        // fails the test instead of letting it pass by accident.
        QVERIFY2(reached >= percent && reached < 100, qPrintable(QString::fromUtf8(seen)));
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(30000));

        // The register lies in the user's documents folder and not under TMPDIR. The path is
        // worked out in the test's process, so the program must be started with the same home for
        // both to mean one file.
        const QString register_file =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("Vellumo/.temporaries"));
        QFile entries(register_file);
        // Opens the file afresh on each call, because other processes change it between the calls.
        // If there is no register the result is empty, which counts as "not named".
        const auto registered = [&entries] {
            entries.open(QIODevice::ReadOnly);
            const QByteArray all = entries.readAll();
            entries.close();
            return all;
        };
        if (signal == SIGKILL) {
            // SIGKILL cannot be caught, so the program had no chance to tidy up; what helps is the
            // entry written beforehand. Paths are held percent-encoded, so the accents and spaces
            // of this name are compared in plain ASCII.
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
            QVERIFY2(registered().contains(QUrl::toPercentEncoding(gif)), registered().constData());
            // Stands in for the temporary file beside the destination: the GIF's name, a dot and
            // six characters. The next run is given a source that does not exist and ends with 2,
            // which shows that the cleaning up at start does not depend on an export that works.
            clips::text_file(gif + QStringLiteral(".Ab3dE9"), "what the named fallback held");
            const Run next = run({"--export", _dir.filePath(QStringLiteral("không có.mp4")), "-o", "y.gif"});
            QCOMPARE(next.code, 2);
        } else {
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), code);
            QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed(),
                     QStringLiteral("đã dừng (%1): không để lại file nào").arg(signal == SIGINT ? "SIGINT" : "SIGTERM"));
        }
        // Holds on both paths: a caught signal takes the entry away at once, after SIGKILL the
        // following start does. An entry left behind would go on naming a destination that needs
        // no cleaning.
        QVERIFY2(!registered().contains(QUrl::toPercentEncoding(gif)), registered().constData());
        // Only the spool folder made by the test may remain, and by the next line it must be
        // empty. Hidden entries are listed as well, so temporary files with a leading dot count
        // too.
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"tmp"});
        QCOMPARE(QDir(spool).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }

    void export_mode_refuses_bad_arguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("no output") << QStringList{"--export", "a.mp4"} << "usage: vellumo --export";
        // No a.mp4 is made for these rows, yet the error speaks of the option: the arguments are
        // checked before the source is looked for.
        QTest::newRow("unknown preset") << QStringList{"--export", "a.mp4", "-o", "x.gif", "--preset", "4k"}
                                        << "--preset: unknown preset 4k";
        QTest::newRow("duration and end") << QStringList{"--export", "a.mp4", "-o", "x.gif", "--duration", "1", "--end", "2"}
                                          << "--duration and --end exclude each other";
        QTest::newRow("quality out of range") << QStringList{"--export", "a.mp4", "-o", "x.gif", "--quality", "5"}
                                              << "--quality: 5 is not a number from 10 to 100";
        // The lower bound moves with --start: 0.4 plus the shortest stretch of 0.02 s gives the
        // 0.42 in the message.
        QTest::newRow("end before the shortest stretch")
            << QStringList{"--export", "a.mp4", "-o", "x.gif", "--start", "0.4", "--end", "0.41"}
            << "--end: 0.41 is not a number from 0.42 to 10000000";
        QTest::newRow("not a number") << QStringList{"--export", "a.mp4", "-o", "x.gif", "--fps", "fast"}
                                      << "--fps: fast is not a number";
        QTest::newRow("unknown encoder") << QStringList{"--export", "a.mp4", "-o", "x.gif", "--encoder", "gifsicle"}
                                         << "--encoder: unknown encoder gifsicle";
        QTest::newRow("missing source") << QStringList{"--export", "/nowhere/a.mp4", "-o", "x.gif"}
                                        << "Error: Không tìm thấy file /nowhere/a.mp4";
        QTest::newRow("output is the source") << QStringList{"--export", _clip, "-o", _clip}
                                              << "đây chính là file nguồn";
        const QString pipe = clips::fifo(_dir.filePath(QStringLiteral("ống dẫn.mp4")));
        QTest::newRow("source is a named pipe") << QStringList{"--export", pipe, "-o", "x.gif"}
                                                << "đây không phải là một file thường";
        QTest::newRow("source cut short near its end")
            << QStringList{"--export", clips::cut_near_the_end(_dir.filePath(QStringLiteral("cắt cụt.mp4"))), "-o", "x.gif"}
            << "AvError: File bị cắt cụt: dữ liệu hết trước khi đọc xong (End of file)";
        // The clip is intact except for its codec label, changed from avc1 to zzzz. The file opens
        // and fails at finding a decoder, and the message must name the label found.
        QTest::newRow("codec nothing decodes")
            << QStringList{"--export", clips::relabelled(_clip, _dir.filePath(QStringLiteral("lạ.mp4")), "avc1", "zzzz"), "-o", "x.gif"}
            << "AvError: Không hỗ trợ codec video zzzz của file này (Decoder not found)";
        // A finished GIF must not take the place of a device node, so whatever exists at OUT and
        // is no regular file is refused. The last row asks the same of an export with --max-size.
        QTest::newRow("output is a device") << QStringList{"--export", _clip, "-o", "/dev/null"}
                                            << "ở đó đã có một thứ không phải là file thường";
        // Zero, a negative number, an unknown suffix, values that are not finite, two decimal
        // points and nothing at all. The form with "=" is needed so that -5 is not read as an
        // option of its own and the empty value arrives as one.
        for (const char* size : {"0", "-5", "10X", "NaN", "inf", "1.5.2M", ""})
            QTest::newRow(qPrintable(QStringLiteral("max size %1").arg(QLatin1String(size))))
                << QStringList{"--export", _clip, "-o", "x.gif", QStringLiteral("--max-size=%1").arg(QLatin1String(size))}
                << QStringLiteral("--max-size: %1 is not a size").arg(QLatin1String(size));
        QTest::newRow("fitting, output is a device") << QStringList{"--export", _clip, "-o", "/dev/null", "--max-size", "1M"}
                                                     << "ở đó đã có một thứ không phải là file thường";
    }
    void export_mode_refuses_bad_arguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const Run result = run(args);
        QCOMPARE(result.code, 2);
        QVERIFY2(result.errors.join('\n').contains(error), qPrintable(result.errors.join('\n')));
        // x.gif is relative and run() got no folder, so it would appear in the test's own working
        // directory, where this looks for it.
        QVERIFY(!QFileInfo::exists(QStringLiteral("x.gif")));
    }

    // An 8K source at its full size on a machine with half a gigabyte to give: refused in words before
    // anything is written.
    void export_mode_refuses_a_size_too_big_for_memory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves its shadow memory at start: the program cannot start under an address-space cap");
#endif
        const QString source = _dir.filePath(QStringLiteral("8K.mp4"));
        // Two frames are enough, since the refusal depends on the size of the picture: 7680 × 4320
        // is 33 177 600 pixels, or about 99.5 million bytes for a single frame at three bytes a
        // pixel.
        QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=7680x4320:r=25", "-frames:v", "2", "-c:v", "libx264",
                                "-preset", "ultrafast", "-pix_fmt", "yuv420p", source}),
                 QString());
        const QString gif = _dir.filePath(QStringLiteral("quá lớn.gif"));
        // The height is asked for explicitly so that no preset scales the picture down to
        // something that would fit. The cap is 512 × 1024 kB of address space, half a gigabyte,
        // which also has to hold the program and its libraries.
        const Run result = run({"--export", source, "-o", gif, "--height", "4320", "--encoder", "vellumo"}, {},
                               {.memory_kb = 512 * 1024});
        QCOMPARE(result.code, 2);
        QVERIFY2(result.errors.join('\n').contains(QStringLiteral("Error: Không đủ bộ nhớ cho GIF cỡ 7680×4320: cần khoảng ")),
                 qPrintable(result.errors.join('\n')));
        QVERIFY(!QFileInfo::exists(gif));
    }

    void updatetest_asks_the_feed_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("answer");
        // The "v" of the tag is dropped from the version shown but stays in the file name, which
        // is the asset's own.
        QTest::newRow("newer") << "v3.7.19" << 0 << "hỏi GitHub OK — có bản 3.7.19: Vellumo-v3.7.19.zip";
        QTest::newRow("already the newest") << "v3.7.18" << 0 << "hỏi GitHub OK — đang là bản mới nhất";
        QTest::newRow("feed answers 404") << "" << 2 << "HỎI KHÔNG ĐƯỢC: ";
    }
    void updatetest_asks_the_feed()
    {
        QFETCH(QString, tag);
        QFETCH(QString, answer);
        const Feed feed(tag);
        const Run result = run({QStringLiteral("--updatetest")}, feed.environment());
        QTEST(result.code, "code");
        // The running version is printed before the feed is asked, so it is there even when the
        // answer is a failure.
        QCOMPARE(result.lines.size(), 2);
        QCOMPARE(result.lines.value(0), QStringLiteral("đang chạy 3.7.18"));
        QVERIFY2(result.lines.value(1).startsWith(answer), qPrintable(result.lines.value(1)));
        QCOMPARE(feed.server.requests().value(0).headers.value("user-agent"), QByteArray("Vellumo/3.7.18"));
    }

    void updatetest_without_a_route_to_the_feed()
    {
        // Nothing is expected to listen on this loopback port, so the connection is refused at
        // once instead of running into a timeout. No version is set, hence the development build's
        // 2.7.25.
        const Run result = run({QStringLiteral("--updatetest")}, {{"VELLUMO_UPDATE_HOST", "http://127.0.0.1:9"}});
        QCOMPARE(result.code, 2);
        QCOMPARE(result.lines, (QStringList{"đang chạy 2.7.25", "HỎI KHÔNG ĐƯỢC: Connection refused"}));
    }

    void updateinstall_when_already_the_newest()
    {
        const Feed feed(QStringLiteral("v3.7.18"));
        const Run result = run({QStringLiteral("--updateinstall")}, feed.environment());
        // Nothing to install ends with 1, whereas a successful --updatetest on the same feed ends
        // with 0: a caller can tell from the code that no update took place.
        QCOMPARE(result.code, 1);
        QCOMPARE(result.lines, QStringList{"đang là bản mới nhất, không có gì để cài"});
        QCOMPARE(feed.server.requests().size(), 1);  // nothing downloaded
    }

    void updateinstall_failures_end_on_the_error_stream()
    {
        // A tag with two parts must count as newer than 3.7.18. The version is announced on
        // standard output before the attempt, and the reason for the failure goes to standard
        // error.
        const Feed feed(QStringLiteral("v3.8"));
        Run result = run({QStringLiteral("--updateinstall")}, feed.environment());
        QCOMPARE(result.code, 1);
        QCOMPARE(result.lines, QStringList{"tải bản 3.8…"});
        QCOMPARE(result.errors, QStringList{"Error: đang chạy từ mã nguồn nên không tự cập nhật được — chỉ bản đóng gói "
                                            ".app mới làm được"});

        // Here the feed itself cannot be reached, so no version is known and standard output stays
        // empty; the error is the only line.
        result = run({QStringLiteral("--updateinstall")}, {{"VELLUMO_UPDATE_HOST", "http://127.0.0.1:9"}});
        QCOMPARE(result.code, 1);
        QCOMPARE(result.lines, QStringList());
        QCOMPARE(result.errors, QStringList{"Error: Connection refused"});
    }

    void without_a_display_the_window_says_so_and_fails_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("display");
        // A null display takes DISPLAY out of the environment through run(), while ":87" sets it
        // to a display without a server: one finds nothing to try, the other tries and fails.
        QTest::newRow("guicheck, no display") << QStringList{"--guicheck"} << QString();
        QTest::newRow("start, no display") << QStringList{} << QString();
        QTest::newRow("start with a clip, no display") << QStringList{"/tmp/a clip.mp4"} << QString();
        QTest::newRow("guicheck, display nobody serves") << QStringList{"--guicheck"} << QStringLiteral(":87");
    }

    void without_a_display_the_window_says_so_and_fails()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, display);
        QTemporaryDir runtime;
        // Every way to a display is closed: the platform choice a test runner may have set, the
        // Wayland and X variables, and the runtime folder, where a Wayland client would look for
        // its default socket. The last is pointed at an empty folder.
        const Run result = run(args, {{"QT_QPA_PLATFORM", QString()},
                                      {"WAYLAND_DISPLAY", QString()},
                                      {"DISPLAY", display},
                                      {"XDG_RUNTIME_DIR", runtime.path()}});
        QCOMPARE(result.code, 1);
        QVERIFY(!result.errors.isEmpty());
        QVERIFY2(result.errors.last().contains(QLatin1String("no display could be opened")),
                 qPrintable(result.errors.join(QLatin1Char('\n'))));
        QVERIFY(result.errors.last().contains(QLatin1String("xvfb-run")));
        // Without any display the program's own message must be all there is. With one that nobody
        // serves, other lines may come before it, so there just the last line is checked.
        if (display.isNull())
            QCOMPARE(result.errors.size(), 1);
    }

    void guicheck_opens_and_draws_the_window_data()
    {
        // The whole command line, since xvfb-run and the Weston wrapper stand in front of the
        // binary and start a display server for it. The option -a lets xvfb-run pick a free
        // display number, so parallel runs do not collide.
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("platform");
        QTest::newRow("offscreen") << QStringList{qEnvironmentVariable("VELLUMO_BINARY"), "--guicheck"} << "offscreen";
        QTest::newRow("Xvfb") << QStringList{"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24",
                                             qEnvironmentVariable("VELLUMO_BINARY"), "--guicheck"}
                              << "xcb";
        // Natively on Wayland, as the Debian package depends on Qt's Wayland plug-in.
        QTest::newRow("Wayland (Weston)") << QStringList{WESTON_RUN, qEnvironmentVariable("VELLUMO_BINARY"), "--guicheck"}
                                          << "wayland";
    }
    void guicheck_opens_and_draws_the_window()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, platform);
        if (platform == QLatin1String("xcb") && QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
            QSKIP("xvfb-run is not installed (scripts/bootstrap installs it)");
        if (platform == QLatin1String("wayland") && QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
            QSKIP("weston is not installed (scripts/bootstrap installs it)");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Forces the platform under test, so that a run cannot fall back on the desktop the tests
        // were started from; the program's own report of the platform in use is compared with it
        // further down.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        process.setProcessEnvironment(environment);
        process.start(command.first(), command.mid(1));
        QVERIFY(process.waitForFinished(60000));
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(process.exitCode(), 0);

        const QStringList steps{"bắt đầu đếm", "nạp xong thư viện Qt", "dựng xong QApplication",
                                "nạp xong module cửa sổ", "dựng xong cửa sổ", "cửa sổ vẽ xong"};
        // Six timed steps and five lines of findings, 11 in all. The count is checked first, as
        // the lines are indexed directly from here on and an index past the end would assert.
        QCOMPARE(lines.size(), steps.size() + 5);
        for (int i = 0; i < steps.size(); ++i) {
            // Two spaces, the label padded to 28, a space, the milliseconds right-aligned in 8, " ms".
            QCOMPARE(lines[i].size(), 2 + 28 + 1 + 8 + 3);
            QCOMPARE(lines[i].mid(2, 28).trimmed(), steps[i]);
            // The time begins at column 2 + 28 + 1 = 31. Its value varies from run to run, so only
            // its form is checked.
            QVERIFY2(QRegularExpression(QStringLiteral("^ *\\d+ ms$")).match(lines[i].mid(31)).hasMatch(),
                     qPrintable(lines[i]));
        }
        QCOMPARE(lines[6], QStringLiteral("icon app dựng ra : có · cỡ [32, 64, 96, 512] · 32px 32×32 · CÓ MỰC"));
        // A development run is the internal channel, whose desktop entry is never installed.
        QCOMPARE(lines[7], QStringLiteral("icon trong menu  : KHÔNG CÓ (com.brightmoor.vellumo.internal)"));
        QCOMPARE(lines[8], QStringLiteral("nền vẽ đang dùng : ") + platform);
        QCOMPARE(lines[9], QStringLiteral("cửa sổ hiện ra   : True  (1560×900)"));
        QCOMPARE(lines[10], QStringLiteral("vẽ ra được ảnh   : True"));
    }
};

// The guiless main makes a QCoreApplication, so the test needs no display itself. That matters for
// the runs that must fail without one, and lets the whole test run on a machine without a desktop.
QTEST_GUILESS_MAIN(TestEntry)
#include "test_entry.moc"
