// The desktop start-up: the Qt application with its style, icon and font, the single-instance guard, the one
// main window, and what runs shortly after it shows.
#pragma once

#include <QFont>
#include <QIcon>
#include <QList>
#include <QString>

class QWidget;

namespace app {

// Runs the desktop program; the process exit status.
int main(int argc, char** argv);

// The application logo at each of `sizes` pixels, in one icon.
QIcon logo_icon(const QList<int>& sizes);

// The system's general font led by the families the look was tuned for, at 11 points.
QFont app_font();

// The style-sheet rule that gives restyled combo boxes their arrow, drawn into `folder`; empty when that fails.
QString combo_arrow_rule(const QString& folder);

// Whether the environment offers a window system to open: a platform plug-in that needs none (offscreen, …), an X
// display or a Wayland socket. Always true on Windows and macOS.
bool has_display();
// The same rule over the values of QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR.
bool _has_display(const QString& platform, const QString& display, const QString& wayland, const QString& runtime);
// Says on the error output, in one line, that no display could be opened and what helps; the exit status, 1.
int no_display();
// From now on, Qt failing to open its window system ends the process with no_display instead of an abort.
void catch_display_failure();

// The video named on the command line (`argument`, empty for none) as an absolute path, since a running copy
// that is handed it has another folder. A path that does not exist is handed on too, so that opening it says
// so as the Open command does.
QString command_line_clip(const QString& argument);

// Brings a window forward on a later copy's knock: restored when minimised, raised and activated. On Wayland the
// compositor lets it come forward only with the activation `token` the desktop started that later copy with.
void bring_forward(QWidget* window, const QByteArray& token = {});

}  // namespace app
