// Copying a finished file to where the user asked for it.
#pragma once

#include <QString>

namespace app {

// Writes a copy of `source` at `destination` through a file beside it, moved into place only when whole, so that
// a failed copy leaves whatever was there untouched. Empty on success, else the system's error text.
QString copy_file(const QString& source, const QString& destination);

}  // namespace app
