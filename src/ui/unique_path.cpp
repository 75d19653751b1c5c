/*
 * Splits a taken path into stem and extension, then counts up from 2 until a candidate is free.
 */
#include "unique_path.h"

#include <QFileInfo>

namespace app {

namespace {

// A dangling link is taken too: writing there would follow it.
bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

QString unique_path(const QString& path)
{
    if (!taken(path))
        return path;
    const QString name = QFileInfo(path).fileName();
    // Cut from the given text, so a relative folder stays written as the caller wrote it.
    const QString folder = path.left(path.size() - name.size());
    qsizetype leading = 0;
    while (leading < name.size() && name[leading] == QLatin1Char('.'))
        ++leading;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" splits at its last dot and gives "a.tar_2.gz"; in ".config" the only dot is a
    // leading one, so the result is ".config_2".
    const qsizetype split = dot >= leading ? dot : name.size();
    const QString stem = folder + name.left(split);
    const QString extension = name.mid(split);
    for (qint64 n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('_') + QString::number(n) + extension;
        if (!taken(candidate))
            return candidate;
    }
}

}  // namespace app
