#include "leftovers.h"

#include "proxy.h"

#include <QDir>

namespace leftovers {

int sweep(const QString& folder)
{
    const QDir dir(folder);
    // QSaveFile's fallback appends a dot and six random letters or digits to the file's name.
    const QStringList patterns{QStringLiteral("proxy_*") + QLatin1String(proxy::PART_SUFFIX),
                               QStringLiteral("*.gif.??????")};
    int removed = 0;
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden))
        removed += QFile::remove(dir.filePath(name)) ? 1 : 0;
    return removed;
}

}  // namespace leftovers
