// "--info" and "--fetchtest": the build identity as this program resolved it.
#include "console.h"
#include "core/base/identity.h"
#include "modes.h"

namespace modes {

namespace {

QString yes_no(bool on)
{
    return on ? QStringLiteral("có") : QStringLiteral("không");
}

}  // namespace

int info()
{
    const identity::Identity& id = identity::current();
    const bool baked = !id._BAKED_CHANNEL.value_or(QString()).isEmpty();
    console::line(QStringLiteral("Vellumo %1 · kênh %2 [%3]")
                      .arg(id.APP_VERSION, id.CHANNEL,
                           baked ? QStringLiteral("nướng lúc dựng") : QStringLiteral("MẶC ĐỊNH (không đọc được _build)")));
    console::line(QStringLiteral("  kho cập nhật: ") + (id.UPDATE_REPO.isEmpty() ? QStringLiteral("(không có)") : id.UPDATE_REPO));
    console::line(QStringLiteral("  token: ") + yes_no(!id.UPDATE_TOKEN.isEmpty()));
    for (const auto& [name, on] : id.FEATURES.items())
        console::line(QStringLiteral("  %1: %2").arg(name, yes_no(on)));
    return 0;
}

int fetchtest()
{
    if (!identity::current().FEATURES.reelgrab) {
        console::line(QStringLiteral("bản Ngoài không có Reelgrab — không có gì để thử ở đây"));
        return 0;
    }
    // Link download lives outside this program; an internal build without it has nothing to try either.
    return unavailable(QStringLiteral("--fetchtest"));
}

int unavailable(const QString& flag)
{
    console::line(flag + QStringLiteral(": chế độ này không có trong bản dựng này"));
    return 1;
}

}  // namespace modes
