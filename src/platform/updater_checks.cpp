// When the last automatic check ran, kept in the settings so that a day passes between checks.
#include "settings.h"
#include "updater.h"

#include <QDateTime>

namespace updater {

namespace {

const QString CHECKED_AT = QStringLiteral("update_checked_at");

double now()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

}  // namespace

double last_checked()
{
    const QJsonValue stored = settings::get(CHECKED_AT, 0.0);
    if (stored.isDouble())
        return stored.toDouble();
    bool readable = false;
    const double seconds = stored.toString().toDouble(&readable);
    return readable ? seconds : 0.0;
}

void mark_checked()
{
    settings::set(CHECKED_AT, now());
}

bool check_due()
{
    return now() - last_checked() >= CHECK_EVERY_DAYS * 86400.0;
}

}  // namespace updater
