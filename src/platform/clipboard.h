// The system clipboard for GIF files: a reference to the file, as a file manager puts it there, never image
// data (a receiving program would paste one still frame). One implementation per system, chosen at build time.
#pragma once

#include <QString>
#include <QStringList>

namespace clipboard {

struct CopyResult {
    bool ok = false;
    QString error;  // empty on success
};

// Puts a reference to the GIF at `path` on the clipboard. A missing file fails and leaves the clipboard alone.
CopyResult copy_gif(const QString& path);

// Empties the clipboard; never fails visibly.
void clear();

// The path of the first file the clipboard refers to, or an empty text when it holds no file reference.
QString current_file();

// The names of the formats now on the clipboard, for checking it by hand.
QStringList clipboard_types();

// Whether a file reference is on the clipboard, for checking it by hand.
bool clipboard_has_gif();

// The error of copy_gif for an empty path or a file that does not exist.
inline const QString NO_GIF = QStringLiteral("không tìm thấy file GIF");

}  // namespace clipboard
