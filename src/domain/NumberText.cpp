/*
 * Writes numbers as text in two forms, one that reads back exactly and one grouped for people. The
 * first takes the digits from to_chars and lays them out again by where the decimal point falls;
 * the second rounds to three decimals, then trims and groups.
 */
#include "domain/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tilva::domain {

std::string numberToText(double value)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    // Negative zero also equals 0, so it is written without a sign.
    if (value == 0) {
        return "0";
    }

    // The shortest round-trip digits, then the layout rules of the number's text form.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const auto ePos = scientific.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (scientific[i] != '.') {
            digits += scientific[i];
        }
    }
    const int exponent = std::atoi(scientific.c_str() + ePos + 1);
    const int k = static_cast<int>(digits.size());
    // n is the position of the decimal point counted from the first digit. 1500 is 1.5e+03, so the
    // digits are "15", k is 2, n is 4 and two zeros are appended. 0.05 has the digit "5" and n -1,
    // so "0." and one zero go before it.
    const int n = exponent + 1;

    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 < 0 ? '-' : '+';
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

std::string numberToLocaleText(double value)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-∞" : "∞";
    }
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.3f", std::fabs(value));
    std::string plain = buffer;
    while (plain.back() == '0') {
        plain.pop_back();
    }
    if (plain.back() == '.') {
        plain.pop_back();
    }
    const auto dot = plain.find('.');
    const std::string integer = plain.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : plain.substr(dot + 1);

    std::string out;
    // The test is on the rounded text: -0.0004 has become "0" and gets no minus sign.
    if (value < 0 && plain != "0") {
        out += '-';
    }
    const std::size_t n = integer.size();
    for (std::size_t i = 0; i < n; ++i) {
        // With 1234567, n is 7 and a separator goes in before positions 1 and 4.
        if (i > 0 && (n - i) % 3 == 0) {
            out += "\u202F";
        }
        out += integer[i];
    }
    if (!fraction.empty()) {
        out += ',';
        out += fraction;
    }
    return out;
}

} // namespace tilva::domain
