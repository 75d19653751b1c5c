/*
 * Judges paths by what stat() reports and throws before anything is opened. Both checks let a path
 * through when stat() fails, whatever the reason.
 */
#include "file_checks.h"

#include "error.h"

#include <QFile>
#include <sys/stat.h>

namespace file_checks {

namespace {

// stat() follows symbolic links, so a link counts as what it points to.
bool stat_path(const QString& path, struct stat& info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

}  // namespace

void require_regular_source(const QString& path)
{
    struct stat info {};
    if (stat_path(path, info) && !S_ISREG(info.st_mode))
        throw vellumo::Error(QStringLiteral("Không đọc được %1: đây không phải là một file thường.").arg(path),
                             {QStringLiteral("err.source_not_file"), {{QStringLiteral("path"), path}}});
}

void require_safe_destination(const QString& source, const QString& destination)
{
    struct stat target {};
    // With nothing found there, no file can be overwritten, so the source is not looked at.
    if (!stat_path(destination, target))
        return;
    if (!S_ISREG(target.st_mode))
        throw vellumo::Error(
            QStringLiteral("Không ghi được %1: ở đó đã có một thứ không phải là file thường.").arg(destination),
            {QStringLiteral("err.destination_not_file"), {{QStringLiteral("path"), destination}}});
    struct stat read {};
    // An inode number is unique only within one device, so both must match: a hard link out.gif to
    // in.mp4 shares both and is refused, while a copy has its own inode and passes.
    if (stat_path(source, read) && read.st_dev == target.st_dev && read.st_ino == target.st_ino)
        throw vellumo::Error(
            QStringLiteral("Không ghi được %1: đây chính là file nguồn, ghi GIF vào sẽ mất video.").arg(destination),
            {QStringLiteral("err.destination_is_source"), {{QStringLiteral("path"), destination}}});
}

}  // namespace file_checks
