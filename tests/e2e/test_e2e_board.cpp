// The clip board as a user meets it: a stretch marked with I and O and sent with the Board button shows up as a
// tile; three stretches give three tiles, the newest first; Shift+Ctrl+V hides the board and brings it back with
// the same tiles; dragging the newest tile onto another program hands it the GIF as a file URL.
#include "e2e.h"
#include "support/clips.h"
#include "support/gif_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>

using e2e::Session;
namespace cut = e2e::cut;

namespace {

constexpr QRgb ACCENT = 0x645cff;  // the Copy button
constexpr int FRAMES_PER_COLOUR = 50;

// The clip's three stretches, in the order they are sent to the board.
enum class Hue { red, lime, blue };

std::optional<Hue> hue_of(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r > 180 && g < 70 && b < 70)
        return Hue::red;
    if (g > 180 && r < 70 && b < 70)
        return Hue::lime;
    if (b > 180 && r < 70 && g < 70)
        return Hue::blue;
    return std::nullopt;
}

bool near(QRgb pixel, QRgb colour, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance && std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

struct Tile {
    Hue hue;
    QRect area;
};

// The board's pictures: filled blocks of one of the clip's colours the size of a tile's thumbnail (the video is
// far larger, the timeline's marked stretch is left out), in reading order.
QList<Tile> tiles(const QImage& shot)
{
    constexpr int STEP = 3;
    const std::optional<QRect> range = cut::strip(shot);
    const int columns = shot.width() / STEP, rows = shot.height() / STEP;
    std::vector<int> cell(size_t(columns) * rows, -1);  // the hue of each sampled point, -1 for none
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (const std::optional<Hue> hue = hue_of(shot.pixel(x * STEP, y * STEP)))
                cell[size_t(y) * columns + x] = int(*hue);

    QList<Tile> found;
    std::vector<bool> seen(cell.size(), false);
    for (size_t start = 0; start < cell.size(); ++start) {
        if (cell[start] < 0 || seen[start])
            continue;
        // One block of a colour, walked by its neighbours.
        int count = 0;
        QRect box;
        std::vector<size_t> todo{start};
        seen[start] = true;
        while (!todo.empty()) {
            const size_t at = todo.back();
            todo.pop_back();
            ++count;
            const int x = int(at % columns), y = int(at / columns);
            box |= QRect(x * STEP, y * STEP, STEP, STEP);
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= columns || ny >= rows)
                    continue;
                const size_t next = size_t(ny) * columns + nx;
                if (!seen[next] && cell[next] == cell[start]) {
                    seen[next] = true;
                    todo.push_back(next);
                }
            }
        }
        const bool tile_sized = box.width() >= 40 && box.width() <= 270 && box.height() >= 20 && box.height() <= 160;
        const bool filled = count * STEP * STEP >= 0.7 * box.width() * box.height();
        if (tile_sized && filled && !(range && range->intersects(box)))
            found.append({Hue(cell[start]), box});
    }
    std::sort(found.begin(), found.end(), [](const Tile& a, const Tile& b) {
        if (std::abs(a.area.top() - b.area.top()) > a.area.height() / 2)
            return a.area.top() < b.area.top();
        return a.area.left() < b.area.left();
    });
    return found;
}

QList<Hue> hues(const QList<Tile>& found)
{
    QList<Hue> result;
    for (const Tile& tile : found)
        result.append(tile.hue);
    return result;
}

// The Board button, found by its look: the right-hand one of the two buttons right under the wide accent Copy
// button.
std::optional<QPoint> board_button(const QImage& shot)
{
    // The Copy button: the first block of at least ten rows whose runs of 20 or more accent pixels (its label
    // splits them) add up to 200; the accent outlines and borders are a pixel or two thick.
    QRect bar;
    QRect block;
    for (int y = 0; y < shot.height() && bar.isNull(); ++y) {
        int run = 0, total = 0, first = -1, last = -1;
        for (int x = 0; x <= shot.width(); ++x) {
            if (x < shot.width() && near(shot.pixel(x, y), ACCENT, 16)) {
                ++run;
                continue;
            }
            if (run >= 20) {
                total += run;
                first = first < 0 ? x - run : first;
                last = x - 1;
            }
            run = 0;
        }
        if (total >= 200) {
            block |= QRect(first, y, last - first + 1, 1);
            continue;
        }
        if (block.height() >= 10)
            bar = block;
        block = QRect();
    }
    if (bar.isNull())
        return std::nullopt;
    const int left = bar.left(), right = bar.right(), bottom = bar.bottom();
    // Down the right half's middle: past the gap under the Copy button to the next button and through it.
    const int x = left + (right - left) * 3 / 4;
    const QRgb gap = shot.pixel(x, bottom + 3);
    int y = bottom + 3;
    while (y < shot.height() && near(shot.pixel(x, y), gap, 6))
        ++y;
    const int button_top = y;
    while (y < shot.height() && !near(shot.pixel(x, y), gap, 6))
        ++y;
    if (y >= shot.height() || y - button_top < 12)
        return std::nullopt;
    return QPoint(x, (button_top + y) / 2);
}

}  // namespace

class TestE2eBoard : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;  // two seconds each of red, lime and blue

    static void press(Session& session, const QString& key, int times)
    {
        for (int i = 0; i < times; ++i)
            session.key(key);
    }

    // Marks frames `in` … `out` with I and O, from the whole clip.
    static void mark(Session& session, int in, int out)
    {
        session.key(QStringLiteral("x"));
        session.key(QStringLiteral("Home"));
        press(session, QStringLiteral("Right"), in);
        session.key(QStringLiteral("i"));
        press(session, QStringLiteral("Right"), out - in);
        session.key(QStringLiteral("o"));
    }

    static QList<Tile> wait_for_tiles(Session& session, const QList<Hue>& wanted)
    {
        QList<Tile> found;
        Session::wait_for([&] { return hues(found = tiles(session.shot())) == wanted; }, 30000);
        return found;
    }

    // Marks a stretch of one colour, presses Board and waits for the board to show `wanted`.
    static QList<Tile> send(Session& session, Hue hue, const QList<Hue>& wanted)
    {
        const int first = int(hue) * FRAMES_PER_COLOUR;
        // Long enough for the timeline's marked stretch to be wider than any tile.
        mark(session, first + 5, first + 45);
        std::optional<QPoint> button;
        Session::wait_for([&] { return (button = board_button(session.shot())).has_value(); });
        if (!button)
            return {};
        session.click(*button);
        return wait_for_tiles(session, wanted);
    }

private slots:
    void initTestCase()
    {
        clip = dir.filePath(QStringLiteral("ba màu.avi"));
        QStringList args;
        for (const char* colour : {"red", "lime", "blue"})
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << QStringLiteral("color=c=%1:s=320x180:r=25:d=2").arg(QLatin1String(colour));
        args << QStringLiteral("-filter_complex") << QStringLiteral("[0][1][2]concat=n=3:v=1") << QStringLiteral("-c:v")
             << QStringLiteral("mjpeg") << QStringLiteral("-q:v") << QStringLiteral("3") << clip;
        QCOMPARE(clips::ffmpeg(args), QString());
    }

    void three_stretches_make_three_tiles_newest_first_and_the_newest_drags_out_as_a_file()
    {
        Session session;
        QVERIFY(session.start({clip}));
        QVERIFY(!session.wait_window().isEmpty());
        QVERIFY(Session::wait_for([&] { return cut::strip(session.shot()).has_value(); }));

        QCOMPARE(hues(send(session, Hue::red, {Hue::red})), QList<Hue>{Hue::red});
        QCOMPARE(hues(send(session, Hue::lime, {Hue::lime, Hue::red})), (QList<Hue>{Hue::lime, Hue::red}));
        const QList<Hue> three{Hue::blue, Hue::lime, Hue::red};
        QList<Tile> shown = send(session, Hue::blue, three);
        QCOMPARE(hues(shown), three);
        const QString out = qEnvironmentVariable("VELLUMO_E2E_OUT", dir.path());
        QDir().mkpath(out);
        QVERIFY(session.shot().save(QDir(out).filePath(QStringLiteral("three tiles.png"))));

        // Shift+Ctrl+V takes the board away and brings it back as it was.
        session.key(QStringLiteral("shift+ctrl+v"));
        QVERIFY(Session::wait_for([&] { return tiles(session.shot()).isEmpty(); }));
        session.key(QStringLiteral("shift+ctrl+v"));
        shown = wait_for_tiles(session, three);
        QCOMPARE(hues(shown), three);

        // Below the window, a program that prints what is dropped on it.
        QProcess target;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), session.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(session.home()).filePath(QStringLiteral("runtime")));
        target.setProcessEnvironment(environment);
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.start(QStringLiteral(DROP_TARGET), {QStringLiteral("40"), QStringLiteral("910"), QStringLiteral("480"),
                                                   QStringLiteral("80")});
        QByteArray said;
        const auto heard = [&](const QByteArray& line) {
            said += target.readAllStandardOutput();
            return said.contains(line);
        };
        QVERIFY(Session::wait_for([&] { return heard("ready "); }));
        const QList<QByteArray> place = said.mid(said.indexOf("ready ")).split('\n').first().split(' ');
        QCOMPARE(place.size(), 5);
        const QRect drop(place[1].toInt(), place[2].toInt(), place[3].toInt(), place[4].toInt());

        session.drag(shown.first().area.center(), drop.center(), 800);
        QVERIFY2(Session::wait_for([&] { return heard("dropped"); }, 10000), said.constData());
        QVERIFY2(said.contains("format text/uri-list\n"), said.constData());
        QStringList files;
        for (const QByteArray& line : said.split('\n'))
            if (line.startsWith("url "))
                files << QUrl::fromEncoded(line.mid(4)).toLocalFile();
        QCOMPARE(files.size(), 1);
        QVERIFY2(QFileInfo(files[0]).isFile(), qPrintable(files[0]));
        QCOMPARE(Session::probe(files[0])[QStringLiteral("format")][QStringLiteral("format_name")].toString(),
                 QStringLiteral("gif"));
        // The newest stretch: blue.
        const gif_reader::Gif gif = gif_reader::read(files[0]);
        QVERIFY(!gif.frames.isEmpty());
        const QImage& frame = gif.frames.first();
        QCOMPARE(hue_of(frame.pixel(frame.width() / 2, frame.height() / 2)), std::optional<Hue>(Hue::blue));
        target.kill();
        target.waitForFinished(3000);
    }
};

QTEST_MAIN(TestE2eBoard)
#include "test_e2e_board.moc"
