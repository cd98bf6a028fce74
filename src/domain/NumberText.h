#pragma once

#include <string>

namespace tilva::domain {

// A number as the records' texts write it: the shortest decimal that reads back as the same
// number, without exponent from 1e-6 up to 1e21 ("1500", "0.1", "2.5", "1e+21"); "NaN",
// "Infinity" and "-Infinity" for the values that are not finite.
std::string numberToText(double value);

// A number in the French number format: digit groups of three separated by U+202F, a decimal
// comma and at most three decimals ("1 234,5"); "NaN" and "∞" for the values that are not
// finite.
std::string numberToLocaleText(double value);

} // namespace tilva::domain
