// Making a GIF as a user does: mark a stretch with the keys, Ctrl+C puts the named GIF of exactly that stretch on
// the X clipboard as a file, Ctrl+E right after it puts the same bytes where the dialog was told at once, and
// Shift+Ctrl+S saves the frame under the playhead at the source's full size.
#include "e2e.h"
#include "support/clips.h"
#include "support/gif_reader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using e2e::Session;

namespace {

QByteArray bytes_of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject video_stream(const QString& path)
{
    return Session::probe(path).value(QStringLiteral("streams")).toArray().first().toObject();
}

void press(Session& session, const QString& keys, int times)
{
    for (int i = 0; i < times; ++i)
        session.key(keys);
}

// Answers the save dialog titled `title` with `path` and waits until the main window has the keys again.
bool save_as(Session& session, const QString& title, const QString& path)
{
    if (session.wait_window(title).isEmpty() || !session.fill(path))
        return false;
    session.key(QStringLiteral("Return"));
    if (!Session::wait_for([&] { return session.windows(title) == 0; }))
        return false;
    return !session.wait_window().isEmpty();
}

}  // namespace

class TestE2eOutput : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString steps;  // 50 numbered frames, 256×144 at 25 fps

private slots:
    void initTestCase()
    {
        clips::Spec spec = clips::Spec::intra(50);
        spec.extra = {QStringLiteral("-f"), QStringLiteral("avi")};
        steps = clips::numbered(dir.filePath(QStringLiteral("bước nhảy.avi")), spec);
    }

    void copy_export_and_grab()
    {
        Session session;
        QVERIFY(session.start({steps}));
        QVERIFY(!session.wait_window().isEmpty());
        QVERIFY(Session::wait_for([&] { return e2e::cut::strip(session.shot()).has_value(); }));

        // IN at frame 6, OUT at frame 17: twelve frames, six of them at the Low preset's 12,5 fps.
        press(session, QStringLiteral("Right"), 6);
        session.key(QStringLiteral("i"));
        press(session, QStringLiteral("Right"), 11);
        session.key(QStringLiteral("o"));
        session.key(QStringLiteral("ctrl+c"));
        QString copied;
        QVERIFY(Session::wait_for([&] {
            const QByteArray uris = session.clipboard().trimmed();
            copied = uris.isEmpty() ? QString() : QUrl::fromEncoded(uris.split('\n').first().trimmed()).toLocalFile();
            return !copied.isEmpty() && QFile::exists(copied);
        }, 60000));
        const QByteArray targets = session.clipboard(QStringLiteral("TARGETS"));
        QVERIFY2(targets.contains("text/uri-list") && targets.contains("x-special/gnome-copied-files"), targets);
        QVERIFY2(!targets.contains("image/"), targets);
        QCOMPARE(QFileInfo(copied).fileName(), QStringLiteral("bước nhảy_144p12.5.gif"));
        const QJsonObject gif = video_stream(copied);
        QCOMPARE(gif.value(QStringLiteral("width")).toInt(), 256);  // the Low preset never scales up
        QCOMPARE(gif.value(QStringLiteral("height")).toInt(), 144);
        QList<int> numbers;
        for (const QImage& frame : gif_reader::read(copied).frames)
            numbers << clips::read_number(frame);
        QCOMPARE(numbers, (QList<int>{6, 8, 10, 12, 14, 16}));  // from the frame at IN, every other one

        const QString target = QDir(session.home()).filePath(QStringLiteral("xuất ra.gif"));
        session.key(QStringLiteral("ctrl+e"));
        QVERIFY(save_as(session, QStringLiteral("^Save GIF$"), target));
        // Nothing changed since the copy: the file is the copied GIF itself, copied into place once the dialog
        // closed (that it encodes nothing is test_export_flows' to check; a sanitized build under load needs more
        // than a second for the copy).
        QVERIFY(Session::wait_for([&] { return QFile::exists(target); }, 10000));
        QCOMPARE(bytes_of(target), bytes_of(copied));

        // Ten frames on from OUT, outside the stretch: the grab follows the playhead, not the marks.
        session.key(QStringLiteral("shift+Right"));
        session.key(QStringLiteral("shift+ctrl+s"));
        const QString grab = QDir(session.home()).filePath(QStringLiteral("khung hình"));
        QVERIFY(save_as(session, QStringLiteral("^Save image$"), grab));
        QVERIFY(Session::wait_for([&] { return QFile::exists(grab + QStringLiteral(".png")); }, 1000));
        const QImage picture(grab + QStringLiteral(".png"));
        QCOMPARE(picture.size(), QSize(256, 144));
        QCOMPARE(clips::read_number(picture.convertToFormat(QImage::Format_RGB888)), 27);
    }
};

QTEST_MAIN(TestE2eOutput)
#include "test_e2e_output.moc"
