// The two places where the window hands something to the desktop: showing a folder in the file manager and
// putting plain text on the clipboard.
#pragma once

#include <QString>

namespace app {

// Shows the folder in the system's file manager without waiting for it. Throws vellumo::Error when nothing could
// be started to show it.
void open_folder(const QString& path);

// Plain text on the system clipboard, kept there after the program quits. On macOS throws vellumo::Error when
// pbcopy cannot be started.
void copy_text(const QString& text);

}  // namespace app
