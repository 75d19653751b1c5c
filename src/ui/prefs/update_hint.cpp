#include "update_hint.h"

#include "core/identity.h"
#include "platform/updater.h"
#include "presentation/i18n.h"

namespace app {

QString manual_update_hint()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return updater::manual_hint();
#else
    if (!identity::current()._BAKED_CHANNEL.value_or(QString()).isEmpty())
        return i18n::t(QStringLiteral("update.by_package"));
    return updater::manual_hint();
#endif
}

}  // namespace app
