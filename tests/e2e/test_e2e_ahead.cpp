// The GIF made while the user looks at the marked stretch: once it is in the cache, Ctrl+C puts it on the X clipboard
// at once; after a change of quality, Ctrl+C at once copies a GIF of the new quality, not the one made ahead.
#include "e2e.h"
#include "support/clips.h"
#include "support/gif_reader.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using e2e::Session;

namespace {

// The preview GIF in the session's cache, once one was built; empty before.
QString preview(const Session& session)
{
    QDirIterator found(session.home(), {QStringLiteral("preview.gif")}, QDir::Files, QDirIterator::Subdirectories);
    return found.hasNext() ? found.next() : QString();
}

// The GIF file on the X clipboard; empty while there is none.
QString copied(Session& session)
{
    const QByteArray uris = session.clipboard().trimmed();
    const QString path = uris.isEmpty() ? QString() : QUrl::fromEncoded(uris.split('\n').first().trimmed()).toLocalFile();
    return QFile::exists(path) ? path : QString();
}

// The colours of a GIF's first frame.
int colours(const QString& path)
{
    const gif_reader::Gif gif = gif_reader::read(path);
    if (gif.frames.isEmpty())
        return 0;
    const QImage frame = gif.frames.first().convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> seen;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            seen.insert(frame.pixel(x, y));
    return static_cast<int>(seen.size());
}

}  // namespace

class TestE2eAhead : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;  // 4 s of a moving, colourful test picture, 640×360

private slots:
    void initTestCase()
    {
        clip = dir.filePath(QStringLiteral("Làm sẵn.avi"));
        QCOMPARE(clips::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=640x360:rate=25:duration=4"), QStringLiteral("-c:v"),
                                QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("5"), clip}),
                 QString());
    }

    void copy_of_a_rested_cut_is_at_once_and_a_change_is_copied_new()
    {
        Session session;
        QVERIFY(session.start({clip}));
        QVERIFY(!session.wait_window().isEmpty());
        std::optional<QRect> strip;
        QVERIFY(Session::wait_for([&] { return (strip = e2e::cut::strip(session.shot())).has_value(); }));

        // IN at frame 20, OUT at frame 70, then hands off: the stretch rests and is built.
        session.key(QStringLiteral("shift+Right"));
        session.key(QStringLiteral("shift+Right"));
        session.key(QStringLiteral("i"));
        for (int i = 0; i < 5; ++i)
            session.key(QStringLiteral("shift+Right"));
        session.key(QStringLiteral("o"));
        QVERIFY(Session::wait_for([&] { return !preview(session).isEmpty(); }, 60000));

        QElapsedTimer pressed;
        pressed.start();
        session.key(QStringLiteral("ctrl+c"));
        QString first;
        QVERIFY(Session::wait_for([&] { return !(first = copied(session)).isEmpty(); }, 1500));
        qInfo("Ctrl+C to the file on the clipboard: %lld ms", pressed.elapsed());
        const int before = colours(first);
        QVERIFY(before > 0);

        // Quality to its lowest on the output column's second slider (FPS, then Quality), and Ctrl+C straight away.
        const int right = strip->right() + 16;
        QList<QPoint> found, last;
        QVERIFY(Session::wait_for([&] {
            last = found;
            found = e2e::slider_handles(session.shot(), right);
            return found.size() >= 2 && found == last;
        }));
        session.drag(found.at(1), QPoint(right, found.at(1).y()));
        session.key(QStringLiteral("ctrl+c"));
        QString second;
        QVERIFY(Session::wait_for([&] {
            second = copied(session);
            return !second.isEmpty() && second != first;
        }, 60000));
        const int after = colours(second);
        QVERIFY2(after > 0 && after < before, qPrintable(QStringLiteral("%1 → %2 colours").arg(before).arg(after)));
    }
};

QTEST_MAIN(TestE2eAhead)
#include "test_e2e_ahead.moc"
