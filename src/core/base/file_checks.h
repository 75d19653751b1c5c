// Checks made before a file is read or written, so that a user's file name only ever opens that file, no
// input hangs a reader and no export writes over what it reads or over something that is not a plain file.
#pragma once

#include <QByteArray>
#include <QString>

namespace file_checks {

// The absolute path, as the system's bytes, of the file of exactly the name `path`: what every reader opens
// and every check looks at. Throws vellumo::Error when there is no such file (naming the path, or, for a
// name that reads as an address such as "file:", "pipe:0" or "http://", saying that only files are opened)
// or when it is not a regular file (a FIFO, a device, a socket, a folder): reading one can block for good.
QByteArray local_source(const QString& path);

// `local` (an absolute path from local_source, or a path the program chose) as FFmpeg's file protocol
// names it, so that no other protocol can read it.
QByteArray ffmpeg_file_url(const QByteArray& local);

// Throws vellumo::Error when `destination` is `source` itself (the same file by device and inode, through
// symbolic and hard links and every spelling of the source's name) or exists and is not a regular file;
// writing there would destroy it.
void require_safe_destination(const QString& source, const QString& destination);

}  // namespace file_checks
