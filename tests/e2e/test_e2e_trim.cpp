// Marking the stretch as a user does: I and O around steps shrink the range on the timeline to what was marked,
// X gives the whole clip back; with R the preview plays backwards from OUT (the playhead walks left).
#include "e2e.h"
#include "support/clips.h"

#include <QTemporaryDir>
#include <QTest>

using e2e::Session;
namespace cut = e2e::cut;

class TestE2eTrim : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString steps;   // 50 numbered frames
    QString colour;  // 8 s of a colourful test picture

    static std::optional<QRect> wait_for_range(Session& session, const std::function<bool(const QRect&)>& wanted)
    {
        std::optional<QRect> found;
        Session::wait_for([&] {
            found = cut::strip(session.shot());
            return found && wanted(*found);
        });
        return found && wanted(*found) ? found : std::nullopt;
    }

private slots:
    void initTestCase()
    {
        clips::Spec spec = clips::Spec::intra(50);
        spec.extra = {QStringLiteral("-f"), QStringLiteral("avi")};
        steps = clips::numbered(dir.filePath(QStringLiteral("đánh dấu.avi")), spec);
        colour = dir.filePath(QStringLiteral("colour clip.avi"));
        QCOMPARE(clips::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=640x360:rate=25:duration=8"), QStringLiteral("-c:v"),
                                QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("5"), colour}),
                 QString());
    }

    void i_and_o_mark_the_range_and_x_clears_it()
    {
        Session session;
        QVERIFY(session.start({steps}));
        QVERIFY(!session.wait_window().isEmpty());
        const std::optional<QRect> whole = wait_for_range(session, [](const QRect&) { return true; });
        QVERIFY(whole);

        for (int i = 0; i < 10; ++i)
            session.key(QStringLiteral("Right"));
        session.key(QStringLiteral("i"));
        for (int i = 0; i < 30; ++i)
            session.key(QStringLiteral("Right"));
        session.key(QStringLiteral("o"));
        // Frames 10 … 40 of 0 … 49: the outline spans 30 of the 49 steps between the strip's ends.
        const double expected = whole->width() * 30.0 / 49.0;
        const std::optional<QRect> marked =
            wait_for_range(session, [&](const QRect& range) { return std::abs(range.width() - expected) < 14; });
        QVERIFY2(marked, qPrintable(QStringLiteral("no range of %1 px").arg(expected)));
        QVERIFY(std::abs(marked->left() - (whole->left() + whole->width() * 10.0 / 49.0)) < 14);

        session.key(QStringLiteral("x"));
        QVERIFY(wait_for_range(session, [&](const QRect& range) { return std::abs(range.width() - whole->width()) <= 2; }));
    }

    void r_then_space_plays_backwards()
    {
        Session session;
        QVERIFY(session.start({colour}));
        QVERIFY(!session.wait_window().isEmpty());
        const std::optional<QRect> strip = wait_for_range(session, [](const QRect&) { return true; });
        QVERIFY(strip);
        session.key(QStringLiteral("End"));
        session.key(QStringLiteral("r"));
        session.key(QStringLiteral("space"));
        // The playhead starts at OUT and walks left, shot after shot.
        std::optional<int> last;
        int leftwards = 0;
        QVERIFY(Session::wait_for(
            [&] {
                const std::optional<int> at = cut::playhead_x(session.shot(), *strip);
                if (at && last && *at < *last)
                    ++leftwards;
                if (at)
                    last = at;
                return leftwards >= 3;
            },
            15000));
        QVERIFY(session.running());
    }
};

QTEST_MAIN(TestE2eTrim)
#include "test_e2e_trim.moc"
