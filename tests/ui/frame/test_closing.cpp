// Closing the window and the start-up sweep on the real window: the cache folder keeps nothing of the run, the
// clipboard lets go of a file that is about to go, the workers are told to stop without being waited for, and
// the sweep removes only what is more than a day old, a link as a link.
#include "platform/clipboard.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/clips.h"
#include "ui/main_window.h"
#include "ui/window_internals.h"
#include "ui/widgets/timeline.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>
#include <sys/time.h>

using app::MainWindow;

namespace {

QString cache_dir()
{
    return settings::folders().CACHE_DIR;
}

QString write(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

// Sets an entry's own modification time `hours` into the past (for a link, the link's, not its target's).
bool age(const QString& path, int hours)
{
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= hours * 3600;
    times[1] = times[0];
    return ::lutimes(QFile::encodeName(path).constData(), times) == 0;
}

QStringList cache_entries()
{
    return QDir(cache_dir()).entryList(QDir::Files | QDir::System | QDir::Hidden);
}

}  // namespace

class TestClosing : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        qputenv("VELLUMO_CHANNEL", "external");
        i18n::set_lang(QStringLiteral("en"));
        qApp->setStyleSheet(theme::QSS());
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(cache_dir()));
    }

    void closing_empties_the_cache_and_stops_the_workers()
    {
        // A heavy source builds a proxy; a reverse build runs; a GIF, a copy and a proxy lie in the cache.
        clips::Spec spec = clips::Spec::long_gop(100);
        spec.size = QSize(1920, 1080);
        const QString clip = clips::numbered(dir.filePath(QStringLiteral("to close.mp4")), spec);
        QVERIFY(!write(QDir(cache_dir()).filePath(QStringLiteral("preview.gif"))).isEmpty());
        QVERIFY(!write(QDir(cache_dir()).filePath(QStringLiteral("clip_720p12.GIF"))).isEmpty());
        QVERIFY(!write(QDir(cache_dir()).filePath(QStringLiteral("proxy_0123456789abcdef.mov.part"))).isEmpty());
        const QString kept = write(QDir(cache_dir()).filePath(QStringLiteral("notes.txt")));

        auto w = std::make_unique<MainWindow>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->load(clip);
        QTRY_VERIFY(w->_proxy_thread && w->_proxy_thread->running());
        inner(*w).btn_reverse()->setChecked(true);
        w->toggle_play();
        QVERIFY(w->rev && w->rev->running());

        QElapsedTimer timer;
        timer.start();
        QVERIFY(w->close());
        QVERIFY2(timer.elapsed() < 500, "closing waits on nothing");
        QVERIFY(!w->rev);
        QVERIFY(!w->_proxy_thread);
        QVERIFY(!w->proxy_path);
        QCOMPARE(cache_entries(), QStringList{QStringLiteral("notes.txt")});
        QVERIFY(QFile::exists(kept));
        QFile::remove(kept);
    }

    void the_clipboard_lets_go_only_of_a_cache_file()
    {
        auto w = std::make_unique<MainWindow>();
        const QString outside = write(dir.filePath(QStringLiteral("mine.gif")));
        QVERIFY(clipboard::copy_gif(outside).ok);
        w->_cleanup_on_quit();
        QCOMPARE(QFileInfo(clipboard::current_file()).canonicalFilePath(), QFileInfo(outside).canonicalFilePath());
        QVERIFY(QFile::exists(outside));

        const QString inside = write(QDir(cache_dir()).filePath(QStringLiteral("clip copy.gif")));
        QVERIFY(clipboard::copy_gif(inside).ok);
        w->_cleanup_on_quit();
        QCOMPARE(clipboard::current_file(), QString());
        QVERIFY(!QFile::exists(inside));
    }

    void the_sweep_removes_what_is_a_day_old()
    {
        const QDir cache(cache_dir());
        const QString old_file = write(cache.filePath(QStringLiteral("preview.gif")));
        const QString young_file = write(cache.filePath(QStringLiteral("proxy_00000000000000aa.mov")));
        const QString target = write(dir.filePath(QStringLiteral("đích ngoài.gif")));
        const QString link = cache.filePath(QStringLiteral("link.gif"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(cache.mkpath(QStringLiteral("folder")));
        const QString nested = write(cache.filePath(QStringLiteral("folder/old.gif")));
        QVERIFY(age(old_file, 25) && age(young_file, 23) && age(link, 25) && age(nested, 25));
        QVERIFY(age(target, 48));

        auto w = std::make_unique<MainWindow>();
        // The sweep runs on its own 1.5 s after the window is made.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(old_file), 3000);
        QVERIFY(QFile::exists(young_file));
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFile::exists(target));
        QVERIFY(QFile::exists(nested));  // other folders are never touched
    }
};

QTEST_MAIN(TestClosing)
#include "test_closing.moc"
