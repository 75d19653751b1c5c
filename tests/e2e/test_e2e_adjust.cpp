// The adjust column as a user meets it: Shift+Ctrl+G opens it, dragging Saturation to the far left makes the
// copied GIF grey, Alt+Ctrl+R puts the colour back in the next copy.
#include "e2e.h"
#include "support/clips.h"
#include "support/gif_reader.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>

using e2e::Session;
namespace cut = e2e::cut;

namespace {

// How far the first frame of the GIF on the clipboard is from grey: the mean spread between its channels; -1 while
// the clipboard holds no readable GIF.
double colourfulness(Session& session)
{
    const QList<QByteArray> lines = session.clipboard().split('\n');
    const QString path = QUrl(QString::fromUtf8(lines.value(0).trimmed())).toLocalFile();
    if (path.isEmpty())
        return -1.0;
    const gif_reader::Gif gif = gif_reader::read(path);
    if (gif.frames.isEmpty())
        return -1.0;
    const QImage& frame = gif.frames.first();
    double spread = 0.0;
    for (int y = 0; y < frame.height(); y += 2)
        for (int x = 0; x < frame.width(); x += 2) {
            const QRgb p = frame.pixel(x, y);
            spread += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
        }
    return spread / ((frame.height() + 1) / 2 * ((frame.width() + 1) / 2));
}

}  // namespace

class TestE2eAdjust : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString colour;

private slots:
    void initTestCase()
    {
        colour = dir.filePath(QStringLiteral("Màu sắc.avi"));
        QCOMPARE(clips::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=640x360:rate=25:duration=4"), QStringLiteral("-c:v"),
                                QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("5"), colour}),
                 QString());
    }

    void saturation_down_copies_grey_and_reset_brings_colour_back()
    {
        Session session;
        QVERIFY(session.start({colour}));
        QVERIFY(!session.wait_window().isEmpty());
        std::optional<QRect> strip;
        QVERIFY(Session::wait_for([&] { return (strip = cut::strip(session.shot())).has_value(); }));

        // The adjust column alone in the right-hand column, so every handle there is one of its rows.
        session.key(QStringLiteral("shift+ctrl+g"));
        session.key(QStringLiteral("shift+ctrl+i"));
        const int right = strip->right() + 16;
        QList<QPoint> found;
        QList<QPoint> before;
        QVERIFY(Session::wait_for([&] {
            before = found;
            found = e2e::slider_handles(session.shot(), right);
            return found.size() >= 7 && found == before;
        }));
        // Exposure, contrast, highlight, shadow, temp, tint, saturation: the seventh from the top.
        const QPoint saturation = found.at(6);
        session.drag(saturation, QPoint(right, saturation.y()));

        session.key(QStringLiteral("ctrl+c"));
        QVERIFY(Session::wait_for([&] {
            const double c = colourfulness(session);
            return c >= 0.0 && c < 2.0;
        }));

        session.key(QStringLiteral("alt+ctrl+r"));
        session.key(QStringLiteral("ctrl+c"));
        QVERIFY(Session::wait_for([&] { return colourfulness(session) > 40.0; }));
    }
};

QTEST_MAIN(TestE2eAdjust)
#include "test_e2e_adjust.moc"
