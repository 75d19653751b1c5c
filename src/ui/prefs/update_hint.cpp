/*
 * Chooses the manual update text by platform and, outside Windows and macOS, by whether the
 * program runs from its package's folder.
 */
#include "update_hint.h"

#include "presentation/i18n.h"

#include <QCoreApplication>
#include <QDir>

namespace app {

bool _installed_copy(const QString& program_dir, const QString& install_dir)
{
    const QString program = QDir(program_dir).canonicalPath();
    // canonicalPath is empty for a missing folder; without the first test two missing folders
    // would count as equal.
    return !program.isEmpty() && program == QDir(install_dir).canonicalPath();
}

QString manual_update_hint()
{
#if defined(Q_OS_WIN)
    return i18n::t(QStringLiteral("update.portable"));
#elif defined(Q_OS_MACOS)
    return i18n::t(QStringLiteral("update.from_source"));
#else
    if (_installed_copy(QCoreApplication::applicationDirPath(), QStringLiteral(VELLUMO_INSTALL_BINDIR)))
        return i18n::t(QStringLiteral("update.by_package"));
    return i18n::t(QStringLiteral("update.from_source"));
#endif
}

}  // namespace app
