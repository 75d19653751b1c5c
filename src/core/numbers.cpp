/*
 * Formats doubles to a number of significant digits and rounds them to whole numbers.
 */
#include "numbers.h"

#include <cmath>

namespace numbers {

QString general(double value, int digits)
{
    return QString::number(value, 'g', digits);
}

std::int64_t round_half_even(double value)
{
    const double floor = std::floor(value);
    const double rest = value - floor;
    // An exact half goes up only from an odd floor: 2.5 gives 2, 3.5 gives 4.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(floor, 2.0) != 0.0))
        return static_cast<std::int64_t>(floor) + 1;
    return static_cast<std::int64_t>(floor);
}

}  // namespace numbers
