// The number rules every readout follows: the shortest general form, fixed decimals and rounding halves to even.
#pragma once

#include <QString>
#include <cstdint>

namespace numbers {

// printf's "%g": `digits` significant digits, no trailing zeros (30, 29.97, 23.976). Never locale-dependent.
QString general(double value, int digits = 6);

// `decimals` digits after the point, correctly rounded from the exact value with halves to even (1.25 -> "1.2"),
// as printf's "%.Nf" in the C locale. Never locale-dependent.
QString fixed(double value, int decimals);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
std::int64_t round_half_even(double value);

}  // namespace numbers
