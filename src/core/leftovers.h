// Temporary files that a crash or a kill leaves in the cache folder: the proxy builds' ".part" files and
// the named temporaries that QSaveFile writes beside a GIF where the file system has no O_TMPFILE.
#pragma once

#include <QString>

namespace leftovers {

// Removes every such file in `folder`, whatever its age; returns how many. Only the running copy of the
// program can own them, so it runs once at start, after the single-instance guard.
int sweep(const QString& folder);

}  // namespace leftovers
