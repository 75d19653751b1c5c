// Version texts as numbers: "v3.7.18" reads as 3, 7, 18, and 3.8 is newer than it.
#include "updater.h"

#include <QRegularExpression>
#include <limits>

namespace updater {

// Takes the first four digit runs and ignores the text between them: "v1.2.3.4.5" gives 1, 2, 3,
// 4. A text without digits gives a single 0.
Version parse_version(const QString& text)
{
    static const QRegularExpression DIGITS(QStringLiteral("[0-9]+"));
    Version numbers;
    for (auto match = DIGITS.globalMatch(text); match.hasNext() && numbers.size() < 4;) {
        bool fits = false;
        const quint64 number = match.next().captured().toULongLong(&fits);
        // A number too large for 64 bits becomes the largest value instead of 0, so it still ranks
        // high.
        numbers << (fits ? number : std::numeric_limits<quint64>::max());
    }
    if (numbers.isEmpty())
        numbers << 0;
    return numbers;
}

bool is_newer(const QString& version, const QString& than)
{
    return parse_version(than) < parse_version(version);
}

}  // namespace updater
