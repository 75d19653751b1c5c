#include "core/base/file_checks.h"

#include "core/base/error.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace file_checks {

namespace {

// stat() follows symbolic links, so a link counts as what it points to.
bool stat_path(const QByteArray& path, struct stat& info)
{
    return ::stat(path.constData(), &info) == 0;
}

QByteArray absolute(const QString& path)
{
    return QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
}

// "file:x.mp4", "pipe:0", "concat:a|b", "http://…": FFmpeg would take the part before the colon as a
// protocol (a letter, then letters, digits, "+", "-" or "."). One letter before it is a drive on Windows.
// No static pattern: workers that are never joined may still ask while the process ends.
bool reads_as_address(const QString& path)
{
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    if (colon < 2 || !path.at(0).isLetter() || path.at(0).unicode() > 0x7f)
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const char16_t c = path.at(i).unicode();
        const bool allowed = (c < 0x80 && QChar(c).isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
        if (!allowed)
            return false;
    }
    return true;
}

}  // namespace

QByteArray local_source(const QString& path)
{
    const QByteArray local = absolute(path);
    struct stat info {};
    if (path.isEmpty() || !stat_path(local, info)) {
        if (reads_as_address(path))
            throw vellumo::Error(QStringLiteral("Không mở được %1: Vellumo chỉ mở file trên máy, không mở địa chỉ.").arg(path),
                                 {QStringLiteral("err.source_address"), {{QStringLiteral("path"), path}}});
        throw vellumo::Error(QStringLiteral("Không tìm thấy file %1").arg(QString::fromLocal8Bit(local)),
                             {QStringLiteral("err.source_missing"), {{QStringLiteral("path"), QString::fromLocal8Bit(local)}}});
    }
    if (!S_ISREG(info.st_mode))
        throw vellumo::Error(QStringLiteral("Không đọc được %1: đây không phải là một file thường.").arg(path),
                             {QStringLiteral("err.source_not_file"), {{QStringLiteral("path"), path}}});
    return local;
}

QByteArray ffmpeg_file_url(const QByteArray& local)
{
    return QByteArrayLiteral("file:") + local;
}

void require_safe_destination(const QString& source, const QString& destination)
{
    const QByteArray read_from = local_source(source);
    struct stat target {};
    if (!stat_path(absolute(destination), target))
        return;
    if (!S_ISREG(target.st_mode))
        throw vellumo::Error(
            QStringLiteral("Không ghi được %1: ở đó đã có một thứ không phải là file thường.").arg(destination),
            {QStringLiteral("err.destination_not_file"), {{QStringLiteral("path"), destination}}});
    struct stat read {};
    if (stat_path(read_from, read) && read.st_dev == target.st_dev && read.st_ino == target.st_ino)
        throw vellumo::Error(
            QStringLiteral("Không ghi được %1: đây chính là file nguồn, ghi GIF vào sẽ mất video.").arg(destination),
            {QStringLiteral("err.destination_is_source"), {{QStringLiteral("path"), destination}}});
}

}  // namespace file_checks
