// Closing as a user does it: Ctrl+Q while a GIF is being built ends the program at once and leaves nothing in the
// cache folder; a start after a crash sweeps what the crashed run left there more than a day ago.
#include "e2e.h"
#include "support/clips.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/time.h>

using e2e::Session;

namespace {

// The program's cache folder inside a session's home (Documents/Vellumo/Cache on Linux).
QString cache_of(const Session& session)
{
    return QDir(session.home()).filePath(QStringLiteral("Documents/Vellumo/Cache"));
}

QStringList ours(const QString& cache)
{
    QStringList found;
    for (const QString& name : QDir(cache).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(QStringLiteral("proxy_")) || name.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive))
            found.append(name);
    return found;
}

bool aged(const QString& path, int hours)
{
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= hours * 3600;
    times[1] = times[0];
    return ::lutimes(QFile::encodeName(path).constData(), times) == 0;
}

}  // namespace

class TestE2eClosing : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;  // 1080p with one key frame: a proxy builds while the GIF does

private slots:
    void initTestCase()
    {
        clips::Spec spec = clips::Spec::long_gop(150);
        spec.size = QSize(1920, 1080);
        clip = clips::numbered(dir.filePath(QStringLiteral("đóng lại.mp4")), spec);
    }

    void ctrl_q_during_a_build_ends_at_once_and_empties_the_cache()
    {
        Session session;
        QVERIFY(session.start({clip}));
        QVERIFY(!session.wait_window().isEmpty());
        QVERIFY(Session::wait_for([&] { return e2e::cut::strip(session.shot()).has_value(); }));
        session.key(QStringLiteral("ctrl+c"));
        session.key(QStringLiteral("ctrl+q"));
        QVERIFY2(Session::wait_for([&] { return !session.running(); }, 1000), "still running 1 s after Ctrl+Q");
        QCOMPARE(ours(cache_of(session)), QStringList());
    }

    void a_start_sweeps_what_a_crash_left_a_day_ago()
    {
        Session session;
        const QDir cache(cache_of(session));
        QVERIFY(cache.mkpath(QStringLiteral(".")));
        const QString stale = cache.filePath(QStringLiteral("preview.gif"));
        const QString fresh = cache.filePath(QStringLiteral("notes.txt"));
        for (const QString& path : {stale, fresh}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("left behind");
        }
        QVERIFY(aged(stale, 25));
        QVERIFY(aged(fresh, 23));
        QVERIFY(session.start());
        QVERIFY(!session.wait_window().isEmpty());
        QVERIFY(Session::wait_for([&] { return !QFile::exists(stale); }, 4000));
        QVERIFY(QFile::exists(fresh));
    }
};

QTEST_MAIN(TestE2eClosing)
#include "test_e2e_closing.moc"
