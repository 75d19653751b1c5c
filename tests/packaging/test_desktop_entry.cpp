// The desktop entry and the AppStream data against the program they describe: every kind of video the Open
// dialog accepts is offered to the file manager, and the names the shell matches windows and icons by are the
// release build's own.
#include "core/base/identity.h"
#include "ui/constants.h"

#include <QFile>
#include <algorithm>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString DIR = QStringLiteral(VELLUMO_PACKAGING_DIR);

identity::Identity release()
{
    identity::BuildRecord record;
    record.CHANNEL = QStringLiteral("external");
    record.VERSION = QStringLiteral("3.7.18");
    return identity::resolve(record, [](const char*) { return QString(); });
}

QString desktop_path()
{
    return DIR + QLatin1Char('/') + release().BUNDLE_ID + QStringLiteral(".desktop");
}

// The value of one key of the entry, as written (QSettings would split the lists at the semicolons).
QString entry(const QString& key)
{
    QFile file(desktop_path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString prefix = key + QLatin1Char('=');
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

}  // namespace

class TestDesktopEntry : public QObject {
    Q_OBJECT

private slots:
    void names_match_the_release_build()
    {
        const identity::Identity id = release();
        QVERIFY2(QFile::exists(desktop_path()), qPrintable(desktop_path()));
        QCOMPARE(entry(QStringLiteral("Icon")), id.BUNDLE_ID);
        // Qt's X11 window class is the application name, which the start-up sets to APP_NAME.
        QCOMPARE(entry(QStringLiteral("StartupWMClass")), id.APP_NAME);
        QCOMPARE(entry(QStringLiteral("Exec")), QStringLiteral("vellumo %f"));

        QFile metainfo(DIR + QLatin1Char('/') + id.BUNDLE_ID + QStringLiteral(".metainfo.xml.in"));
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(metainfo.readAll());
        QVERIFY(xml.contains(QStringLiteral("<id>%1</id>").arg(id.BUNDLE_ID)));
        QVERIFY(xml.contains(QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>").arg(id.BUNDLE_ID)));
    }

    void every_video_the_open_dialog_takes_is_offered()
    {
        const QStringList offered = entry(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QVERIFY(!offered.isEmpty());
        const QRegularExpressionMatch kinds =
            QRegularExpression(QStringLiteral("\\(([^)]*)\\)")).match(app::OPEN_FILTER());
        QVERIFY(kinds.hasMatch());
        const QMimeDatabase mime;
        const QStringList patterns = kinds.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY(patterns.size() > 10);
        for (const QString& pattern : patterns) {
            // An ending may name several types (".ts" is also a translation source); the video one must be offered,
            // by its name or by one of its aliases.
            QStringList names;
            for (const QMimeType& type : mime.mimeTypesForFileName(QStringLiteral("clip") + pattern.mid(1)))
                names << type.name() << type.aliases();
            const bool listed = std::any_of(names.begin(), names.end(),
                                            [&](const QString& name) { return offered.contains(name); });
            QVERIFY2(listed, qPrintable(pattern + QStringLiteral(" is ") + names.join(QLatin1Char(','))));
        }
        // Nothing but videos: the file manager must not offer the program for other files.
        for (const QString& name : offered)
            QVERIFY2(name.startsWith(QLatin1String("video/")) || name == QLatin1String("application/mxf"),
                     qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "test_desktop_entry.moc"
