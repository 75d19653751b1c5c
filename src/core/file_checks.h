// Checks made before a file is read or written, so that no input hangs a reader and no export writes over
// what it reads or over something that is not a plain file.
#pragma once

#include <QString>

namespace file_checks {

// Throws vellumo::Error when `path` exists and is not a regular file (a FIFO, a device, a socket, a
// folder): reading one can block for good. A path that does not exist is left to the reader to report.
void require_regular_source(const QString& path);

// Throws vellumo::Error when `destination` is `source` itself (the same file by device and inode, through
// symbolic and hard links) or exists and is not a regular file; writing there would destroy it.
void require_safe_destination(const QString& source, const QString& destination);

}  // namespace file_checks
