// The data of the Windows clipboard's file reference, built without Win32 so that every system compiles
// and tests it.
#pragma once

#include <QByteArray>
#include <QString>

namespace clipboard_win {

// CF_HDROP, the clipboard format of a list of files.
inline constexpr unsigned FORMAT_HDROP = 15;

// A DROPFILES record naming one file: the 20-byte header (list offset 20, drop point 0,0, not in the
// non-client area, wide names), the path in UTF-16 little-endian and two zero characters ending the name
// and the list.
QByteArray dropfiles_record(const QString& absolute_path);

// The name shown for a clipboard format: a registered format's own name, else the built-in one's
// ("CF_HDROP"), else "CF_" and its number.
QString format_name(unsigned format, const QString& registered_name);

}  // namespace clipboard_win
