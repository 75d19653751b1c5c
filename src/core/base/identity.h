// Build identity: channel, version, names, update feed and feature flags, settled once at start.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace identity {

// What the packaging step baked into the program. A development build has no record: every field absent.
struct BuildRecord {
    std::optional<QString> CHANNEL;
    std::optional<QString> VERSION;
    std::optional<QString> UPDATE_TOKEN;
};

struct Features {
    bool reelgrab = false;
    bool refs = false;
    bool updates = false;
    bool ask_where = false;
    bool cutdeck = false;

    // The flags by name, in their fixed order.
    QList<std::pair<QString, bool>> items() const;
};

struct Identity {
    QString CHANNEL;
    QString APP_VERSION;
    QString APP_NAME;
    QString BUNDLE_ID;
    QString UPDATE_REPO;
    QString UPDATE_TOKEN;
    std::optional<QString> _BAKED_CHANNEL;
    Features FEATURES;

    bool external() const { return CHANNEL == QLatin1String("external"); }
};

// Looks an environment variable up; an unset variable gives a null text.
using Environment = std::function<QString(const char* name)>;

Identity resolve(const BuildRecord& record, const Environment& environment);

// The record this program was built with (generated at configure time).
const BuildRecord& baked_record();

// The identity of this run: resolve(baked_record(), the process environment), computed once.
const Identity& current();

}  // namespace identity
