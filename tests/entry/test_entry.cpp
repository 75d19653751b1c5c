// The command-line modes, run as the real program.
#include "support/clips.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int code = -1;
    QStringList lines;
};

Run run(const QStringList& args, const QHash<QString, QString>& env = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"VELLUMO_CHANNEL", "VELLUMO_VERSION", "VELLUMO_UPDATE_TOKEN"})
        environment.remove(QLatin1String(name));
    for (auto it = env.begin(); it != env.end(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("VELLUMO_BINARY"), args);
    if (!process.waitForFinished(60000))
        return {};
    Run result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
}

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

}  // namespace

class TestEntry : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _clip;

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(qEnvironmentVariable("VELLUMO_BINARY")).isExecutable());
        clips::Spec spec;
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
        const Run result = run({QStringLiteral("--selftest"), _clip, QStringLiteral("--info")});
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
        const Run result = run(args, {{"VELLUMO_CHANNEL", "external"}});
        QCOMPARE(result.code, 0);
        QCOMPARE(result.lines, QStringList{"bản Ngoài không có Reelgrab — không có gì để thử ở đây"});
    }

    void selftest_reads_a_clip()
    {
        const Run result = run({QStringLiteral("--selftest"), _clip});
        QCOMPARE(result.lines.value(0), QStringLiteral("clip với dấu cách.mp4: 256x144 · 29.97 fps · H.264"));
        QCOMPARE(result.lines.value(1), QStringLiteral("đọc bảng pts OK — 20 frame"));
        QCOMPARE(result.code, 0);
    }

    void selftest_failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("line");
        QTest::newRow("no path") << QStringList{"--selftest"} << "Thiếu đường dẫn file sau --selftest";
        QTest::newRow("no path after other words")
            << QStringList{"video.mp4", "--verbose", "--selftest"} << "Thiếu đường dẫn file sau --selftest";
        QTest::newRow("missing file") << QStringList{"--selftest", "/nowhere/x.mp4"}
                                      << "KHÔNG MỞ ĐƯỢC: No such file or directory";
        QTest::newRow("audio only") << QStringList{"--selftest", clips::audio_only(_dir.filePath("a.wav"))}
                                    << "KHÔNG MỞ ĐƯỢC: File không có video stream.";
    }
    void selftest_failures()
    {
        QFETCH(QStringList, args);
        const Run result = run(args);
        QCOMPARE(result.code, 2);
        QTEST(result.lines.value(0), "line");
    }

    void dllcheck_reports_the_ffmpeg_layer()
    {
        const Run result = run({QStringLiteral("--dllcheck")});
        QCOMPARE(result.code, 0);
        const QString folder = QFileInfo(qEnvironmentVariable("VELLUMO_BINARY")).absolutePath();
        QCOMPARE(result.lines.value(0), QStringLiteral("thư mục app: ") + folder);
        QVERIFY(result.lines.contains(QStringLiteral("  %1 -> 0 dll").arg(folder)));
        QVERIFY(result.lines.contains(QStringLiteral("  %1/av.libs -> KHÔNG CÓ").arg(folder)));
        QVERIFY(result.lines.contains(QStringLiteral("  %1/av -> KHÔNG CÓ").arg(folder)));
        QVERIFY2(result.lines.last().startsWith(QStringLiteral("nạp FFmpeg OK — libavutil ")),
                 qPrintable(result.lines.last()));
    }

    void modes_of_later_parts_never_claim_success_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("guicheck") << QStringList{"--guicheck"};
        QTest::newRow("updatetest") << QStringList{"--updatetest"};
        QTest::newRow("updateinstall") << QStringList{"--updateinstall"};
        QTest::newRow("no mode") << QStringList{};
    }
    void modes_of_later_parts_never_claim_success()
    {
        QFETCH(QStringList, args);
        const Run result = run(args);
        QCOMPARE(result.code, 1);
        QCOMPARE(result.lines.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestEntry)
#include "test_entry.moc"
