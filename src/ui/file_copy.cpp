/*
 * Streams the source into a QSaveFile piece by piece, stopping at the first step that fails.
 */
#include "file_copy.h"

#include <QFile>
#include <QSaveFile>

namespace app {

QString copy_file(const QString& source, const QString& destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    while (!in.atEnd()) {
        // At most 1 MiB (1048576 bytes) is held in memory, whatever the file's size.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return in.errorString();
        if (out.write(chunk) != chunk.size())
            return out.errorString();
    }
    // Returning before this point discards the temporary file.
    if (!out.commit())
        return out.errorString();
    return {};
}

}  // namespace app
