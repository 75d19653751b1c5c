// The start-up sweep of temporary files that a crash or a kill leaves in the cache folder.
#include "core/base/leftovers.h"
#include "core/preview/proxy.h"
#include "support/clips.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>

class TestLeftovers : public QObject {
    Q_OBJECT

private slots:
    void removes_only_our_temporary_names()
    {
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        const QDir dir(cache.path());
        const QString proxy = proxy::path_for(dir.filePath(QStringLiteral("nguồn video.mp4")), cache.path());
        // part_path is called twice for the same proxy and must give two different names. Were
        // they equal, one file would be written twice and the sweep would count 3, not the 4 of
        // swept.size().
        const QStringList swept{QFileInfo(proxy::part_path(proxy)).fileName(),
                                QFileInfo(proxy::part_path(proxy)).fileName(), QStringLiteral("preview.gif.a1B2c3"),
                                QStringLiteral("bản xem thử.gif.Zz9yX8")};
        // Near misses of the swept shapes: a finished proxy, a GIF with no suffix, ".part" in the
        // middle of a name, and a suffix of five characters where the swept ones have six.
        const QStringList kept{QFileInfo(proxy).fileName(), QStringLiteral("preview.gif"),
                               QStringLiteral("notes.part.txt"), QStringLiteral("preview.gif.short"),
                               QStringLiteral("combo_arrow.png")};
        for (const QString& name : swept + kept)
            clips::text_file(dir.filePath(name), "x");
        // Just written: age does not matter.
        QCOMPARE(leftovers::sweep(cache.path()), swept.size());
        // Hidden files are listed too, so a stray dot file would fail the comparison. Both lists
        // are sorted because only the set of names matters.
        QStringList left = dir.entryList(QDir::Files | QDir::Hidden);
        QStringList expected = kept;
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
    }

    // The register of exports writing beside a destination of the user's: what one whose process ended left
    // there goes at the next start; a running one's entry and files, and older files of the same shape, stay.
    void the_register_sweeps_only_what_an_ended_export_left()
    {
        QTemporaryDir work;
        QTemporaryDir out;
        const QDir dir(out.path());
        // The register's folder is state that outlasts this method, hence the reset to an empty
        // path at the end.
        leftovers::keep_register_in(work.path());
        const QString register_file = QDir(work.path()).filePath(QStringLiteral(".temporaries"));

        // A process that is gone: pids stay below pid_max.
        QFile pid_max(QStringLiteral("/proc/sys/kernel/pid_max"));
        QVERIFY(pid_max.open(QIODevice::ReadOnly));
        const qint64 ended = pid_max.readAll().trimmed().toLongLong();
        // toLongLong gives 0 for text it cannot parse, so this also stops the test on an
        // unreadable value.
        QVERIFY(ended > 1);
        const QString gif = dir.filePath(QStringLiteral("bản xuất.gif"));
        const QString left = clips::text_file(gif + QStringLiteral(".k3Yz9Q"), "x");
        const QString older = clips::text_file(gif + QStringLiteral(".0ldEr1"), "x");
        QFile old_file(older);
        QVERIFY(old_file.open(QIODevice::ReadWrite));
        // The entry below starts 60 seconds ago. This file, dated an hour back, is older than that
        // export and must stay; the one in left was written just now and must go.
        QVERIFY(old_file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        old_file.close();
        const QString other = clips::text_file(gif + QStringLiteral(".notes"), "x");
        const QString finished = clips::text_file(gif, "x");
        {
            QFile entries(register_file);
            QVERIFY(entries.open(QIODevice::WriteOnly));
            // An entry is pid, start time in seconds and destination, split by tabs and ended by a
            // newline. Percent-encoding keeps tabs, newlines and non-ASCII letters out of the
            // path. The second line is malformed on purpose.
            entries.write(QByteArray::number(ended) + '\t' + QByteArray::number(QDateTime::currentSecsSinceEpoch() - 60) + '\t' +
                          QUrl::toPercentEncoding(gif) + "\nnot an entry\n");
        }
        const QString running_gif = dir.filePath(QStringLiteral("đang chạy.gif"));
        const QString running_temporary = clips::text_file(running_gif + QStringLiteral(".AbCdE1"), "x");
        {
            // This entry carries the pid of the live test process, so its temporary file survives
            // the sweep.
            const leftovers::Registered running(running_gif);
            QCOMPARE(leftovers::sweep_registered(), 1);
            QVERIFY(!QFileInfo::exists(left));
            for (const QString& kept : {older, other, finished, running_temporary})
                QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
            QFile entries(register_file);
            QVERIFY(entries.open(QIODevice::ReadOnly));
            const QByteArray rest = entries.readAll();
            // The sweep also rewrites the register: the ended entry and the malformed line are
            // gone, leaving the single line of this process.
            QVERIFY2(rest.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\t') && rest.count('\n') == 1,
                     rest.constData());
        }
        QCOMPARE(QFileInfo(register_file).size(), 0);  // the running export's entry went with it
        leftovers::keep_register_in(QString());
    }

    void a_missing_folder_is_nothing_to_sweep()
    {
        // A folder that does not exist counts as 0 files removed.
        QCOMPARE(leftovers::sweep(QStringLiteral("/nowhere/at all")), 0);
    }
};

QTEST_GUILESS_MAIN(TestLeftovers)
#include "test_leftovers.moc"
