// End-to-end sessions: the program on an X display of its own, with a home of its own, driven by real X input and
// read from outside, the way a user meets it. See README.md in this folder for how to write a case.
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace e2e {

// One case's world: a fresh Xvfb display, a home with its own XDG folders, the program, and the folder that keeps
// the evidence. Make one per test function; when the function failed, its destructor keeps the last screenshot
// and the program's output in <build>/tests/e2e/<program>.out/<function>/.
class Session {
public:
    static constexpr QSize SCREEN{1600, 1000};
    static constexpr int WAIT_MS = 20000;  // the default deadline of every wait

    Session();
    ~Session();

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The display came up.
    bool ready() const { return _display.state() == QProcess::Running && !_name.isEmpty(); }
    // The session's home folder: clips and settings for the case go here.
    QString home() const { return _home.path(); }
    // The display's name (":N"), for helper programs of a case that must show on it.
    QString display() const { return _name; }

    // Starts the program with `args`; false when it could not be started.
    bool start(const QStringList& args = {});
    bool running() const { return _program.state() == QProcess::Running; }
    // What the program wrote to its output and error output so far.
    QString output();

    // The X id of a visible window whose title matches the regular expression, once there is one and it holds the
    // X keyboard focus (given to it here); empty at the deadline. Keys sent after it reach that window, since the
    // program learns of the focus before any of them.
    QString wait_window(const QString& title = QStringLiteral("^Vellumo "), int timeout_ms = WAIT_MS);
    // How many visible windows have a title matching the regular expression.
    int windows(const QString& title);

    // xdotool key names, as in "space", "Right", "shift+Right", "ctrl+o", "Return".
    void key(const QString& keys);
    // Types `text`, any character included: those the keyboard map lacks are put on spare keys first.
    void type(const QString& text);
    // Replaces the text of the focused text field with `text` and waits until the field shows exactly that, read
    // back through the X primary selection that selecting it offers, typing it again when keys were lost; false
    // when it does not show by the deadline.
    bool fill(const QString& text, int timeout_ms = 9000);
    void click(QPoint at, int button = 1);
    // Presses at `from`, moves to `to` in steps of `step_ms` over `duration_ms`, releases there.
    void drag(QPoint from, QPoint to, int duration_ms = 500, int step_ms = 16);

    // The whole screen as it shows now.
    QImage shot();
    // The X clipboard's content of `target` ("text/uri-list", "image/gif", "UTF8_STRING"); empty when none.
    QByteArray clipboard(const QString& target = QStringLiteral("text/uri-list"));
    // ffprobe's view of a file: {"streams": [...], "format": {...}}; empty when ffprobe cannot read it.
    static QJsonObject probe(const QString& path);

    // Polls `condition` every 50 ms until it holds or `timeout_ms` pass; true when it held.
    static bool wait_for(const std::function<bool()>& condition, int timeout_ms = WAIT_MS);

private:
    // The tools' environment: this session's display.
    QProcessEnvironment _tools() const;
    bool _xdotool(const QStringList& args);
    // A selection's ("clipboard", "primary") content of `target`; empty when none.
    QByteArray _xclip(const QString& selection, const QString& target) const;
    // Puts the characters of `text` that no key types on spare keys, so that xdotool never swaps a key's meaning
    // while it types: the program reads the swapped map only after xdotool put it back, and loses the character.
    void _bind_keys(const QString& text);
    // X ids of the visible windows whose title matches.
    QList<QByteArray> _search(const QString& title) const;
    void _keep_evidence();

    QTemporaryDir _home;
    QProcess _display;
    QProcess _program;
    QString _name;  // ":N"
    QByteArray _log;
    QImage _last_shot;
    QList<int> _spare_keys;            // key codes the display maps to nothing yet
    QSet<char32_t> _bound_keys;        // characters already put on spare keys
};

// The round handles of the sliders right of `left`, top to bottom, at their middles: a handle is where rows of at
// least ten handle-coloured pixels stack up (no text stroke is that wide).
QList<QPoint> slider_handles(const QImage& shot, int left);

// Reading the cut column off a screenshot. Everything is found by what it looks like, so a case does not depend on
// the window's layout in pixels.
namespace cut {

// The timeline's thumbnail strip, found by the amber outline of the IN→OUT range; none while no clip is open.
std::optional<QRect> strip(const QImage& shot);
// The playhead's x on the strip, found by its white line just above the strip.
std::optional<int> playhead_x(const QImage& shot, const QRect& strip);
// The transport bar's time code label, left of the bar above the strip.
QRect time_code(const QRect& strip);
// The middle of the video view, above the transport bar.
QRect view_middle(const QRect& strip);
// The share of pixels in `area` that differ from `background` by more than `tolerance` in some channel.
double filled(const QImage& shot, const QRect& area, QColor background, int tolerance = 12);

}  // namespace cut

}  // namespace e2e
