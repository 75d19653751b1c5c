/*
 * Settles which channel this run belongs to and derives the names, update feed and feature flags
 * from it. The channel has to be resolved first, because everything after it branches on
 * external(). current() does this once per process and hands out the same object from then on.
 */
#include "core/base/identity.h"

#include <QtGlobal>

namespace identity {

namespace {

QString first_non_empty(std::initializer_list<QString> candidates)
{
    for (const QString& candidate : candidates) {
        if (!candidate.isEmpty())
            return candidate;
    }
    return {};
}

}  // namespace

// Each name is written out by hand, so a flag added to Features must be added here too.
QList<std::pair<QString, bool>> Features::items() const
{
    return {
        {QStringLiteral("reelgrab"), reelgrab},
        {QStringLiteral("refs"), refs},
        {QStringLiteral("updates"), updates},
        {QStringLiteral("ask_where"), ask_where},
        {QStringLiteral("cutdeck"), cutdeck},
    };
}

Identity resolve(const BuildRecord& record, const Environment& environment)
{
    Identity id;
    id._BAKED_CHANNEL = record.CHANNEL;
    // Trimming and lower-casing matter because external() compares exactly: " External " becomes
    // "external". Any other value, say "beta", gets the internal names and flags.
    id.CHANNEL = first_non_empty({record.CHANNEL.value_or(QString()), environment("VELLUMO_CHANNEL"),
                                  QStringLiteral("internal")})
                     .trimmed()
                     .toLower();
    const bool external = id.external();
    id.APP_VERSION = first_non_empty({record.VERSION.value_or(QString()), environment("VELLUMO_VERSION"),
                                      external ? QStringLiteral("3.7.18") : QStringLiteral("2.7.25")});
    id.APP_NAME = external ? QStringLiteral("Vellumo") : QStringLiteral("Vellumo Internal");
    id.BUNDLE_ID = external ? QStringLiteral("com.brightmoor.vellumo") : QStringLiteral("com.brightmoor.vellumo.internal");
    id.UPDATE_REPO = external ? QStringLiteral("orvanedev/vellumo-releases") : QStringLiteral("orvanedev/vellumo-internal");

    // A baked channel means the build is sealed: the environment of the machine it runs on is never read.
    const bool baked = !id._BAKED_CHANNEL.value_or(QString()).isEmpty();
    id.UPDATE_TOKEN = baked ? record.UPDATE_TOKEN.value_or(QString()) : environment("VELLUMO_UPDATE_TOKEN");
    if (id.UPDATE_TOKEN.isNull())
        id.UPDATE_TOKEN = QLatin1String("");

    id.FEATURES.reelgrab = !external;
    id.FEATURES.refs = !external;
    // Both channels name a repository above, so this flag is on in either.
    id.FEATURES.updates = !id.UPDATE_REPO.isEmpty();
    id.FEATURES.ask_where = !external;
    id.FEATURES.cutdeck = !external;
    return id;
}

const Identity& current()
{
    // The static is initialised on the first call, safely even when threads race for it; later
    // changes to the environment go unnoticed.
    static const Identity id = resolve(baked_record(), [](const char* name) {
        return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString();
    });
    return id;
}

}  // namespace identity
