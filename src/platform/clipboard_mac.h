// macOS: the pasteboard through system scripting (`osascript`). Built on every system except Windows so its
// handling of the tool's answers is tested here with a stand-in; on macOS it serves the clipboard interface.
#pragma once

#include "clipboard.h"

namespace clipboard_mac {

clipboard::CopyResult copy_gif(const QString& path);
void clear();
QString current_file();
QStringList clipboard_types();
bool clipboard_has_gif();

}  // namespace clipboard_mac
