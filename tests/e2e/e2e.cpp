/*
 * Runs a program on a private Xvfb display, drives it with command-line X tools and reads the
 * result back from screenshots, selections and files. The constructor has to learn the display's
 * name before start() can launch anything, and the X tools get that name through _tools(). Input
 * goes out through xdotool, pixels come back through shot(), and the free functions at the end
 * turn such an image into slider positions, the strip's rectangle and areas measured from it.
 * Waiting is polling in wait_for(), which also runs Qt's events so that the program's output keeps
 * reaching _log.
 */
#include "e2e.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace e2e {

namespace {

constexpr QRgb AMBER = 0xdaad09;

// The tolerance holds per channel and includes its limit: around AMBER, whose red is 218, a
// tolerance of 24 accepts reds from 194 to 242. Alpha is ignored, so colours may be written
// without it.
bool near(QRgb pixel, QRgb colour, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance && std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

// Runs a tool to its end; its output, or nothing when it failed or did not end in time.
std::optional<QByteArray> run(const QString& program, const QStringList& args, const QProcessEnvironment& environment,
                              int timeout_ms = 30000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    // False also when the tool could not be started at all, so a tool that is not installed ends
    // as nullopt like one that hangs.
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        // Gives the killed process a moment to be reaped, as a QProcess should not be destroyed
        // while its process runs.
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // Standard output only; what a tool writes to its error output is dropped.
    return process.readAllStandardOutput();
}

// Where a failed case leaves its evidence.
QString evidence_folder()
{
    // The name comes from QTest, so this is meant to be called while a test function runs.
    const QString root = qEnvironmentVariable("VELLUMO_E2E_OUT", QDir::current().filePath(QStringLiteral("e2e.out")));
    return QDir(root).filePath(QString::fromLatin1(QTest::currentTestFunction()));
}

}  // namespace

// Blocks until Xvfb has told its number, has exited or ten seconds have passed. It reports no
// failure itself: the name stays empty and ready() is false.
Session::Session()
{
    // The display picks a free number and tells it on the descriptor given.
    _display.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(SCREEN.width()).arg(SCREEN.height()), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")});
    const QDeadlineTimer deadline(10000);
    QByteArray told;
    while (!deadline.hasExpired() && !told.contains('\n') && _display.state() != QProcess::NotRunning) {
        // The number may come in pieces, so output is gathered until the newline that ends it:
        // "99\n" becomes ":99".
        _display.waitForReadyRead(100);
        told += _display.readAllStandardOutput();
    }
    if (told.contains('\n'))
        _name = QLatin1Char(':') + QString::fromLatin1(told.trimmed());
    QDir(home()).mkpath(QStringLiteral("runtime"));
    // The XDG rules want the runtime folder open to its owner alone, and Qt warns about one with
    // wider permissions.
    QFile::setPermissions(QDir(home()).filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    _program.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&_program, &QProcess::readyRead, [this] { _log += _program.readAll(); });
}

// The order matters: evidence first, while the window can still be photographed, then the program,
// and the display last because the program depends on it.
Session::~Session()
{
    if (QTest::currentTestFailed())
        _keep_evidence();
    // Stopped here and not left to the QProcess destructor: _log is declared after _program and so
    // is destroyed before it, while the readyRead handler writes to _log.
    if (_program.state() != QProcess::NotRunning) {
        _program.kill();
        _program.waitForFinished(5000);
    }
    _display.terminate();
    if (!_display.waitForFinished(3000)) {
        _display.kill();
        _display.waitForFinished(3000);
    }
}

void Session::_keep_evidence()
{
    const QString folder = evidence_folder();
    // Clears what an earlier failure of the same function left, so that old and new files never
    // mix. Two sessions in one function share this folder.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // If the program is gone, the last picture a case took through shot() is the best view left of
    // what happened before.
    const QImage last = running() && ready() ? shot() : _last_shot;
    if (!last.isNull())
        last.save(QDir(folder).filePath(QStringLiteral("screen.png")));
    QFile log(QDir(folder).filePath(QStringLiteral("program.log")));
    if (log.open(QIODevice::WriteOnly))
        log.write(output().toUtf8());
    qWarning("e2e: the screen and the program's output are kept in %s", qPrintable(folder));
}

// True means only that the process exists, not that its window shows; wait_window() is the step
// that follows. Without VELLUMO_BINARY there is nothing to run and the result is false.
bool Session::start(const QStringList& args)
{
    if (!ready())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without WAYLAND_DISPLAY the program has no way to the desktop session the tests were started
    // from.
    for (const char* name : {"WAYLAND_DISPLAY", "VELLUMO_UPDATE_TOKEN", "VELLUMO_UPDATE_HOST"})
        environment.remove(QLatin1String(name));
    const QDir folder(home());
    environment.insert(QStringLiteral("DISPLAY"), _name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.filePath(QStringLiteral(".local/state")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("runtime")));
    // The identity of the packaged external build.
    environment.insert(QStringLiteral("VELLUMO_CHANNEL"), QStringLiteral("external"));
    environment.insert(QStringLiteral("VELLUMO_VERSION"), QStringLiteral("3.7.18"));
    _program.setProcessEnvironment(environment);
    _program.setWorkingDirectory(home());
    _program.start(qEnvironmentVariable("VELLUMO_BINARY"), args);
    return _program.waitForStarted(10000);
}

QString Session::output()
{
    // readAll() empties the process's buffer, so bytes taken here are not added again by the
    // readyRead handler. _log stays raw and is decoded as a whole, since a read may end in the
    // middle of a UTF-8 character.
    _log += _program.readAll();
    return QString::fromUtf8(_log);
}

// True when xdotool exited with 0. The input methods drop this result, so a failed key or click
// shows only in the effect a case then waits for.
bool Session::_xdotool(const QStringList& args)
{
    return run(QStringLiteral("xdotool"), args, _tools()).has_value();
}

QProcessEnvironment Session::_tools() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), _name);
    return environment;
}

QList<QByteArray> Session::_search(const QString& title) const
{
    const std::optional<QByteArray> found = run(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title}, _tools());
    const QByteArray ids = found ? found->trimmed() : QByteArray();
    // Splitting an empty array gives one empty entry, which windows() would count as a window.
    return ids.isEmpty() ? QList<QByteArray>() : ids.split('\n');
}

QString Session::wait_window(const QString& title, int timeout_ms)
{
    QString id;
    const bool focused = wait_for(
        [&] {
            // The window is looked up once and its id kept, so later polls ask for the focus of
            // that same window.
            if (id.isEmpty()) {
                const QList<QByteArray> found = _search(title);
                if (found.isEmpty())
                    return false;
                id = QString::fromLatin1(found.last());
            }
            const std::optional<QByteArray> focus =
                run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, _tools());
            if (focus && focus->trimmed() == id.toLatin1())
                return true;
            // Asking for the focus is not yet having it: the answer is false, and the next poll
            // checks who holds it.
            _xdotool({QStringLiteral("windowfocus"), id});
            return false;
        },
        timeout_ms);
    return focused ? id : QString();
}

int Session::windows(const QString& title)
{
    return int(_search(title).size());
}

void Session::key(const QString& keys)
{
    _xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), keys});
}

void Session::type(const QString& text)
{
    // Must come before typing, so that xdotool finds a key for each character bound here.
    _bind_keys(text);
    _xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
}

void Session::_bind_keys(const QString& text)
{
    // Whole code points, each listed once however often the text repeats it.
    QList<char32_t> missing;
    for (const char32_t character : text.toUcs4())
        // The US map the display starts with types every printable ASCII character.
        if (character >= 0xa0 && !_bound_keys.contains(character) && !missing.contains(character))
            missing << character;
    if (missing.isEmpty())
        return;
    // The map is read once. After the first binding _bound_keys is no longer empty, so a used-up
    // list of spare keys is not filled again; a failed read leaves both empty and is tried again
    // at the next call.
    if (_bound_keys.isEmpty() && _spare_keys.isEmpty()) {
        const QByteArray map =
            run(QStringLiteral("xmodmap"), {QStringLiteral("-pke")}, _tools()).value_or(QByteArray());
        for (const QByteArray& line : map.split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            // An unused key is printed as "keycode 97 =", three words; a key with a meaning has
            // more.
            if (words.size() == 3 && words[0] == "keycode" && words[2] == "=")
                _spare_keys << words[1].toInt();
        }
        // One stays free for xdotool, which needs a key of its own for whatever is still unbound.
        if (!_spare_keys.isEmpty())
            _spare_keys.removeLast();
    }
    QStringList bindings;
    for (const char32_t character : missing) {
        if (_spare_keys.isEmpty()) {
            qWarning("e2e: no spare key left for U+%04X", unsigned(character));
            continue;
        }
        const int code = _spare_keys.takeFirst();
        _bound_keys.insert(character);
        // For đ (U+0111) on key 97 this gives "keycode 97 = U111".
        bindings << QStringLiteral("-e")
                 << QStringLiteral("keycode %1 = U%2").arg(code).arg(QString::number(uint(character), 16).toUpper());
    }
    // xmodmap ends only once the display holds the new map, so the program hears of it before the first key.
    if (!bindings.isEmpty() && !run(QStringLiteral("xmodmap"), bindings, _tools()))
        qWarning("e2e: xmodmap could not bind %s", qPrintable(bindings.join(QLatin1Char(' '))));
}

bool Session::fill(const QString& text, int timeout_ms)
{
    // A dialog that has just taken the focus may not yet have given it to its field; keys typed before that are
    // lost, so the text is typed again, as a user would, until the field shows it.
    constexpr int ATTEMPTS = 3;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        key(QStringLiteral("ctrl+a"));
        type(text);
        // Selecting the field's text offers it as the primary selection.
        key(QStringLiteral("ctrl+a"));
        // Each attempt waits for its share of the deadline, 3000 ms of the default 9000; the time
        // xdotool takes to type comes on top.
        if (wait_for([&] { return QString::fromUtf8(_xclip(QStringLiteral("primary"), QStringLiteral("UTF8_STRING"))) == text; },
                     timeout_ms / ATTEMPTS))
            return true;
    }
    return false;
}

void Session::click(QPoint at, int button)
{
    _xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
              QString::number(button)});
}

// The whole gesture falls under the 30 s limit of run(), so the duration has to stay well below
// that for the button to be released.
void Session::drag(QPoint from, QPoint to, int duration_ms, int step_ms)
{
    // One xdotool run for the whole gesture, so the moves come at the pace asked for.
    QStringList args{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                     QStringLiteral("mousedown"), QStringLiteral("1")};
    // At least one step, and no division by zero when step_ms is 0. The defaults give 500 / 16 =
    // 31 moves.
    const int steps = std::max(1, duration_ms / std::max(1, step_ms));
    for (int i = 1; i <= steps; ++i) {
        // The last step has i equal to steps, so the pointer ends exactly on `to` whatever the
        // rounding before it.
        const QPoint at = from + (to - from) * (double(i) / steps);
        args << QStringLiteral("sleep") << QString::number(step_ms / 1000.0) << QStringLiteral("mousemove")
             << QString::number(at.x()) << QString::number(at.y());
    }
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    _xdotool(args);
}

QImage Session::shot()
{
    // Uncompressed: a busy machine spends its time on the program, not on compressing screenshots.
    const std::optional<QByteArray> ppm =
        run(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-depth"), QStringLiteral("8"),
             QStringLiteral("ppm:-")},
            _tools());
    QImage image;
    if (ppm)
        image.loadFromData(*ppm, "PPM");
    // Only a readable picture replaces the last one, so a failed capture does not cost the
    // evidence. The caller then gets a null image.
    if (!image.isNull())
        _last_shot = image;
    return image.convertToFormat(QImage::Format_RGB32);
}

QByteArray Session::clipboard(const QString& target)
{
    return _xclip(QStringLiteral("clipboard"), target);
}

// An empty result stands for an empty selection, a target not offered and a failed xclip alike.
QByteArray Session::_xclip(const QString& selection, const QString& target) const
{
    return run(QStringLiteral("xclip"),
               {QStringLiteral("-o"), QStringLiteral("-selection"), selection, QStringLiteral("-t"), target}, _tools())
        .value_or(QByteArray());
}

QJsonObject Session::probe(const QString& path)
{
    const std::optional<QByteArray> json =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
             QStringLiteral("-show_format"), QStringLiteral("-show_streams"), path},
            QProcessEnvironment::systemEnvironment());
    // Output that is not valid JSON also ends as an empty object.
    return json ? QJsonDocument::fromJson(*json).object() : QJsonObject();
}

// The condition is checked before the deadline, so it runs at least once, even with a timeout of
// 0, and once more after the last sleep. It is not interrupted: a slow one can outlast the
// deadline.
bool Session::wait_for(const std::function<bool()>& condition, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (true) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        // Without this the signals of QProcess would not arrive while a case waits.
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
}

// ---- reading the cut column ----

namespace {

const QColor HANDLE(0xf5, 0xf5, 0xf7);  // a slider's round handle

bool is_handle(QRgb pixel)
{
    // The narrow tolerance keeps pure white out: 255 is 10 away from the handle's red of 245.
    return std::abs(qRed(pixel) - HANDLE.red()) <= 6 && std::abs(qGreen(pixel) - HANDLE.green()) <= 6 &&
           std::abs(qBlue(pixel) - HANDLE.blue()) <= 6;
}

}  // namespace

QList<QPoint> slider_handles(const QImage& shot, int left)
{
    QList<QPoint> found;
    // Low enough for a handle starting on row 0 to count as new.
    int last_y = -10;
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0;
        for (int x = left; x < shot.width(); ++x) {
            run = is_handle(shot.pixel(x, y)) ? run + 1 : 0;
            // The tenth pixel in a row: the run covers x - 9 to x, so x - 4 is its middle. Only
            // the first run of a row is taken, so of two handles side by side the left one is
            // found.
            if (run == 10) {
                const QPoint centre(x - 4, y);
                // last_y moves along with each wide row, so rows 200 to 212 of one handle add a
                // single point; a new one needs a gap of at least three rows.
                if (y > last_y + 3)
                    found << centre;
                last_y = y;
                break;
            }
        }
    }
    // Each handle was found at its first wide row: move the points to the handles' middles.
    for (QPoint& point : found)
        point.ry() += 5;
    return found;
}

namespace cut {

std::optional<QRect> strip(const QImage& shot)
{
    // The range's outline runs across the strip in amber, 2 pixels, one pixel inside its top and bottom edges.
    int top = -1;
    int bottom = -1;
    int left = shot.width();
    int right = -1;
    for (int y = 0; y < shot.height(); ++y) {
        int count = 0;
        int first = -1;
        int last = -1;
        for (int x = 0; x < shot.width(); ++x)
            if (near(shot.pixel(x, y), AMBER, 24)) {
                ++count;
                first = first < 0 ? x : first;
                last = x;
            }
        // Full outline rows are long; the outline's upright sides and small amber details have too
        // few pixels in a row to count.
        if (count < 200)
            continue;
        top = top < 0 ? y : top;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    // Both long edges are needed: a single amber line or a thin band is not the strip.
    if (top < 0 || bottom - top < 40)
        return std::nullopt;
    // Outline rows 700 to 759 give a strip from 699 to 760. Left and right are taken from the
    // amber itself, so they follow the ends of the range.
    return QRect(QPoint(left, top - 1), QPoint(right, bottom + 1));
}

// The strip must come from the same screenshot and have at least four rows above it, as only x is
// checked against the image.
std::optional<int> playhead_x(const QImage& shot, const QRect& strip)
{
    // The playhead reaches 7 pixels above the strip, where only the faint ruler ticks are; its head sits higher.
    const int y = strip.top() - 4;
    int sum = 0;
    int count = 0;
    // The 12 extra pixels on both sides catch a playhead standing at either end.
    for (int x = strip.left() - 12; x <= strip.right() + 12; ++x)
        if (x >= 0 && x < shot.width() && near(shot.pixel(x, y), 0xffffff, 30)) {
            sum += x;
            ++count;
        }
    if (count == 0)
        return std::nullopt;
    // The mean of the white pixels is the line's middle: 300 and 301 give 300.5, rounded to 301.
    return int(std::lround(double(sum) / count));
}

// With the strip's top at 700 the bar covers rows 628 to 671, and the label's 32 rows start at
// 634, leaving 6 above and 6 below.
QRect time_code(const QRect& strip)
{
    // The bar is 44 pixels high above the timeline, whose strip starts 28 pixels below the timeline's top.
    return QRect(strip.left(), strip.top() - 28 - 44 + 6, 90, 32);
}

QRect view_middle(const QRect& strip)
{
    // With the strip's top at 700 this is 608, 20 pixels above the bar, and the area covers rows
    // 358 to 557.
    const int bottom = strip.top() - 28 - 44 - 20;
    return QRect(strip.center().x() - 150, bottom - 250, 300, 200);
}

// Only the part of the area inside the picture is counted, in the total as well: 15000 differing
// pixels of 60000 give 0.25.
double filled(const QImage& shot, const QRect& area, QColor background, int tolerance)
{
    const QRect inside = area.intersected(shot.rect());
    // Also keeps the division below from having a zero total.
    if (inside.isEmpty())
        return 0.0;
    int differ = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (!near(shot.pixel(x, y), background.rgb(), tolerance))
                ++differ;
    return double(differ) / (inside.width() * inside.height());
}

}  // namespace cut

}  // namespace e2e
