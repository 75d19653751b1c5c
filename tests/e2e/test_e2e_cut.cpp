// The cut column as a user meets it: a clip opened from the command line and through the Open dialog shows its
// first frame and fills the timeline; Space plays and pauses; Right steps one frame; a drag moves the playhead; an
// unreadable file gets the alert and the open clip stays.
#include "e2e.h"
#include "support/clips.h"

#include <QDir>
#include <cstdlib>
#include <QTemporaryDir>
#include <QTest>

using e2e::Session;
namespace cut = e2e::cut;

namespace {

const QColor TRACK_BG(0x15, 0x15, 0x17);  // the empty strip
const QColor VIEW_BG(0x1e, 0x1e, 0x1e);   // the window behind the picture

// The pixels of an area in about the status chip's green ("Ready").
int green_pixels(const QImage& shot, const QRect& area)
{
    const QColor green(0x30, 0xd1, 0x58);
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            found += std::abs(pixel.red() - green.red()) < 40 && std::abs(pixel.green() - green.green()) < 40
                     && std::abs(pixel.blue() - green.blue()) < 40;
        }
    return found;
}

// Waits for the main window and a clip in it; the strip it found.
std::optional<QRect> wait_for_clip(Session& session)
{
    if (session.wait_window().isEmpty())
        return std::nullopt;
    std::optional<QRect> found;
    Session::wait_for([&] { return (found = cut::strip(session.shot())).has_value(); });
    return found;
}

// The playhead, once it stays put across two screenshots.
std::optional<int> settled_playhead(Session& session, const QRect& strip)
{
    std::optional<int> last;
    std::optional<int> now;
    Session::wait_for([&] {
        last = now;
        now = cut::playhead_x(session.shot(), strip);
        return now && last == now;
    });
    return now;
}

}  // namespace

class TestE2eCut : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString colour;  // 8 s of a colourful test picture, every frame a key frame
    QString steps;   // 50 numbered frames
    QString broken;

private slots:
    void initTestCase()
    {
        colour = dir.filePath(QStringLiteral("Màu 01.avi"));
        QCOMPARE(clips::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=640x360:rate=25:duration=8"), QStringLiteral("-c:v"),
                                QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("5"), colour}),
                 QString());
        clips::Spec spec = clips::Spec::intra(50);
        spec.extra = {QStringLiteral("-f"), QStringLiteral("avi")};
        steps = clips::numbered(dir.filePath(QStringLiteral("steps.avi")), spec);
        broken = clips::text_file(dir.filePath(QStringLiteral("broken clip.mp4")), "this is no video\n");
    }

    void command_line_clip_shows_its_first_frame_and_thumbnails()
    {
        Session session;
        QVERIFY(session.start({colour}));
        const std::optional<QRect> strip = wait_for_clip(session);
        QVERIFY(strip);
        const QRect inside = strip->adjusted(14, 14, -14, -14);  // clear of the handles and the badge
        QVERIFY(Session::wait_for([&] {
            const QImage shot = session.shot();
            return cut::filled(shot, inside, TRACK_BG) > 0.95 && cut::filled(shot, cut::view_middle(*strip), VIEW_BG) > 0.9;
        }));
        QVERIFY(session.running());
    }

    void open_dialog_takes_a_typed_path()
    {
        Session session;
        QVERIFY(session.start());
        QVERIFY(!session.wait_window().isEmpty());
        QVERIFY(!cut::strip(session.shot()));
        session.key(QStringLiteral("ctrl+o"));
        QVERIFY(!session.wait_window(QStringLiteral("^Open video$")).isEmpty());
        QVERIFY(session.fill(steps));
        session.key(QStringLiteral("Return"));
        QVERIFY(Session::wait_for([&] { return session.windows(QStringLiteral("^Open video$")) == 0; }));
        session.wait_window();
        QVERIFY(Session::wait_for([&] { return cut::strip(session.shot()).has_value(); }));
    }

    void space_plays_and_pauses()
    {
        Session session;
        QVERIFY(session.start({colour}));
        const std::optional<QRect> strip = wait_for_clip(session);
        QVERIFY(strip);
        const QImage still = session.shot().copy(cut::time_code(*strip));
        session.key(QStringLiteral("space"));
        QVERIFY(Session::wait_for([&] { return session.shot().copy(cut::time_code(*strip)) != still; }));
        session.key(QStringLiteral("space"));
        const std::optional<int> paused_at = settled_playhead(session, *strip);
        QVERIFY(paused_at);
        const QImage paused = session.shot().copy(cut::time_code(*strip));
        // Watched for longer than a second, in which a playing clip's time code would turn.
        const bool moved = Session::wait_for(
            [&] {
                const QImage shot = session.shot();
                return shot.copy(cut::time_code(*strip)) != paused || cut::playhead_x(shot, *strip) != paused_at;
            },
            1500);
        QVERIFY(!moved);
    }

    void right_steps_exactly_one_frame()
    {
        Session session;
        QVERIFY(session.start({steps}));
        const std::optional<QRect> strip = wait_for_clip(session);
        QVERIFY(strip);
        const std::optional<int> start = settled_playhead(session, *strip);
        QVERIFY(start);
        // The first and the last frame sit on the strip's edges, 49 frames apart.
        const double per_frame = (strip->width() - 3) / 49.0;
        for (int step = 1; step <= 2; ++step) {
            session.key(QStringLiteral("Right"));
            const double expected = *start + step * per_frame;
            QVERIFY2(Session::wait_for([&] {
                         const std::optional<int> at = cut::playhead_x(session.shot(), *strip);
                         return at && std::abs(*at - expected) <= 2;
                     }),
                     qPrintable(QStringLiteral("step %1: playhead not near %2").arg(step).arg(expected)));
        }
    }

    void drag_on_the_timeline_moves_the_playhead()
    {
        Session session;
        QVERIFY(session.start({colour}));
        const std::optional<QRect> strip = wait_for_clip(session);
        QVERIFY(strip);
        const int y = strip->center().y();
        const QPoint from(strip->left() + strip->width() / 10, y);
        const QPoint to(strip->left() + strip->width() * 7 / 10, y);
        session.drag(from, to, 600);
        QVERIFY(Session::wait_for([&] {
            const std::optional<int> at = cut::playhead_x(session.shot(), *strip);
            return at && std::abs(*at - to.x()) <= 3;
        }));
        const std::optional<int> settled = settled_playhead(session, *strip);
        QVERIFY(settled && std::abs(*settled - to.x()) <= 3);
    }

    void unreadable_file_alerts_and_the_clip_stays()
    {
        Session session;
        QVERIFY(session.start({colour}));
        const std::optional<QRect> strip = wait_for_clip(session);
        QVERIFY(strip);
        session.key(QStringLiteral("ctrl+o"));
        QVERIFY(!session.wait_window(QStringLiteral("^Open video$")).isEmpty());
        QVERIFY(session.fill(broken));
        session.key(QStringLiteral("Return"));
        QVERIFY(!session.wait_window(QStringLiteral("^Vellumo$")).isEmpty());  // the alert
        session.key(QStringLiteral("Return"));
        QVERIFY(Session::wait_for([&] { return session.windows(QStringLiteral("^Vellumo$")) == 0; }));
        const QImage shot = session.shot();
        QCOMPARE(cut::strip(shot), strip);
        QVERIFY(cut::filled(shot, cut::view_middle(*strip), VIEW_BG) > 0.9);
        // The top bar (above the clip strip and the picture) shows no "Ready" chip: the open clip is as it was.
        QCOMPARE(green_pixels(shot, QRect(0, 0, shot.width(), 80)), 0);
        QVERIFY(session.running());
    }
};

QTEST_MAIN(TestE2eCut)
#include "test_e2e_cut.moc"
