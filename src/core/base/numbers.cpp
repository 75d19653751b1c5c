#include "core/base/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace numbers {

QString general(double value, int digits)
{
    return QString::number(value, 'g', digits);
}

QString fixed(double value, int decimals)
{
    decimals = std::max(decimals, 0);
    // Room for the largest double written out in full (309 digits), a sign, a point and the decimals.
    std::string text(312 + std::size_t(decimals), '\0');
    const auto end =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals).ptr;
    return QString::fromLatin1(text.data(), end - text.data());
}

std::int64_t round_half_even(double value)
{
    const double floor = std::floor(value);
    const double rest = value - floor;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(floor, 2.0) != 0.0))
        return static_cast<std::int64_t>(floor) + 1;
    return static_cast<std::int64_t>(floor);
}

}  // namespace numbers
