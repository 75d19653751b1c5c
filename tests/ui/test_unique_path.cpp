// Free names for new files beside taken ones.
#include "ui/unique_path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Fills a temporary folder with the taken names, asks unique_path() for a free one and compares
// the part below the folder. The folder is listed before and after the call, because the function
// picks a name and leaves creating the file to its caller. A link with a missing target has its
// own test, as an ordinary existence check does not see it.
class TestUniquePath : public QObject {
    Q_OBJECT

private slots:
    void free_name_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("free");
        QTest::newRow("nothing there") << QStringList{} << "clip.gif" << "clip.gif";
        QTest::newRow("taken") << QStringList{"clip.gif"} << "clip.gif" << "clip_2.gif";
        QTest::newRow("taken twice") << QStringList{"clip.gif", "clip_2.gif"} << "clip.gif" << "clip_3.gif";
        // Counting starts at 2 and stops at the first free number, not after the highest one in
        // use.
        QTest::newRow("a gap is used") << QStringList{"clip.gif", "clip_3.gif"} << "clip.gif" << "clip_2.gif";
        // A leading dot belongs to the name and starts no extension; otherwise the result would be
        // "_2.vellumo".
        QTest::newRow("dot-file") << QStringList{".vellumo"} << ".vellumo" << ".vellumo_2";
        QTest::newRow("dot-file with an extension") << QStringList{".clip.gif"} << ".clip.gif" << ".clip_2.gif";
        // The number goes before the last dot, so "a.tar" is the stem and "gz" the extension.
        QTest::newRow("last dot only") << QStringList{"a.tar.gz"} << "a.tar.gz" << "a.tar_2.gz";
        QTest::newRow("no extension") << QStringList{"clip"} << "clip" << "clip_2";
        QTest::newRow("spaces and accents") << QStringList{"ảnh đẹp.gif"} << "ảnh đẹp.gif" << "ảnh đẹp_2.gif";
        // The dot is looked for in the file name alone; a search of the whole path would split it
        // inside "v1.2".
        QTest::newRow("a dotted folder") << QStringList{"v1.2/clip"} << "v1.2/clip" << "v1.2/clip_2";
        QTest::newRow("a folder is taken too") << QStringList{"out.gif/"} << "out.gif" << "out_2.gif";
    }
    void free_name()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, asked);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString& name : taken) {
            const QString path = dir.filePath(name);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // A trailing slash in the table asks for a folder instead of an empty file.
            if (name.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(path));
                continue;
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Hidden is needed for the dot-file rows, whose entries would otherwise be left out of
        // both listings.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Cuts off the folder and the slash after it, hence the added 1.
        QTEST(app::unique_path(dir.filePath(asked)).mid(dir.path().size() + 1), "free");
        // Nothing is created.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    void a_dangling_link_is_taken()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("clip.gif"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.gif")), link));
        // exists() follows the link and says false for the missing target, though the name itself
        // is occupied.
        QVERIFY(!QFileInfo::exists(link));
        QCOMPARE(app::unique_path(link), dir.filePath(QStringLiteral("clip_2.gif")));
    }
};

QTEST_APPLESS_MAIN(TestUniquePath)
#include "test_unique_path.moc"
