/*
 * Passes "-" first so `osascript` reads the script from standard input, sent as UTF-8.
 */
#include "osascript.h"

namespace osascript {

tool::Result run(const QString& script, const QStringList& arguments, int limit_ms)
{
    return tool::run(QStringLiteral("osascript"), QStringList{QStringLiteral("-")} + arguments, limit_ms,
                     script.toUtf8());
}

}  // namespace osascript
