/*
 * Turns byte and frame counts into short text: the number is formatted with a point first, and vn
 * swaps it for a comma last.
 */
#include "formats.h"

#include "core/base/numbers.h"

namespace app {

QString vn(const QString& text)
{
    return QString(text).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString human_size(std::int64_t bytes)
{
    const double mib = double(bytes) / 1048576.0;
    if (mib >= 1024)
        return vn(numbers::fixed(mib / 1024, 2)) + QStringLiteral(" GB");
    if (mib >= 1)
        return vn(numbers::fixed(mib, 1)) + QStringLiteral(" MB");
    // 1048575 bytes, one short of a MiB, comes out as 1024 KB.
    return QString::number(numbers::round_half_even(double(bytes) / 1024.0)) + QStringLiteral(" KB");
}

QString dur_text(std::int64_t frames, double fps)
{
    const double seconds = double(frames) / (fps == 0 ? 25.0 : fps);
    // Rounded to tenths before the minutes are split off, so that 119.96 s reads 2:00,0 and never 1:60,0.
    const QString rounded = numbers::fixed(seconds, 1);
    // With one decimal, dropping the point gives tenths: 1633 frames at 25 fps give 65.3, so 653,
    // which splits into 1 minute and 5.3 s, written 1:05,3.
    const std::int64_t tenths = QString(rounded).remove(QLatin1Char('.')).toLongLong();
    const std::int64_t minutes = tenths / 600;
    const QString rest = numbers::fixed(double(tenths % 600) / 10, 1);
    if (minutes == 0)
        return vn(rest) + QStringLiteral(" s");
    return vn(QStringLiteral("%1:%2").arg(minutes).arg(rest, 4, QLatin1Char('0')));
}

}  // namespace app
