// A free name for a file to be written: the path itself, or the first of name_2, name_3, ... not yet taken.
#pragma once

#include <QString>

namespace app {

// The extension is the last dot of the file name and what follows; leading dots belong to the stem
// (".config" has none). Creates nothing.
QString unique_path(const QString& path);

}  // namespace app
