// The start-up sweep of temporary files that a crash or a kill leaves in the cache folder.
#include "core/leftovers.h"
#include "core/proxy.h"
#include "support/clips.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Fills a temporary folder with names the sweep must remove and near misses it must leave, then
// checks both the returned count and what remains on disk. A folder that does not exist is the
// other case, and counts as nothing removed.
class TestLeftovers : public QObject {
    Q_OBJECT

private slots:
    void removes_only_our_temporary_names()
    {
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        const QDir dir(cache.path());
        const QString proxy = proxy::path_for(dir.filePath(QStringLiteral("nguồn video.mp4")), cache.path());
        // part_path is called twice on purpose: the count below comes out right only if the two
        // calls give different names.
        const QStringList swept{QFileInfo(proxy::part_path(proxy)).fileName(),
                                QFileInfo(proxy::part_path(proxy)).fileName(), QStringLiteral("preview.gif.a1B2c3"),
                                QStringLiteral("bản xem thử.gif.Zz9yX8")};
        // Near misses: the finished proxy, the finished preview, ".part" in the middle of a name,
        // and a suffix of five characters where the swept previews have six.
        const QStringList kept{QFileInfo(proxy).fileName(), QStringLiteral("preview.gif"),
                               QStringLiteral("notes.part.txt"), QStringLiteral("preview.gif.short"),
                               QStringLiteral("combo_arrow.png")};
        for (const QString& name : swept + kept)
            clips::text_file(dir.filePath(name), "x");
        // Just written: age does not matter.
        QCOMPARE(leftovers::sweep(cache.path()), swept.size());
        // Hidden files are listed as well, so a leftover whose name starts with a dot can't go
        // unnoticed.
        QStringList left = dir.entryList(QDir::Files | QDir::Hidden);
        QStringList expected = kept;
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
    }

    void a_missing_folder_is_nothing_to_sweep()
    {
        QCOMPARE(leftovers::sweep(QStringLiteral("/nowhere/at all")), 0);
    }
};

QTEST_GUILESS_MAIN(TestLeftovers)
#include "test_leftovers.moc"
