/*
 * Turns amounts, dates, counts and identifiers into French display texts. The date functions that
 * take text parse it with tryParseIso and hand the instant to their Instant overloads, so both
 * forms share one layout. Nothing here keeps state between calls.
 */
#include "common/Format.h"

#include "common/Utf8.h"

#include <cmath>
#include <cstdio>

namespace tilva::common {

namespace {

constexpr const char *kNarrowNoBreakSpace = "\u202F";
constexpr const char *kNoBreakSpace = "\u00A0";

std::string twoDigits(int value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string dateText(const LocalTime &t)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", t.day, t.month, t.year);
    return buffer;
}

} // namespace

std::string formatCurrency(double amount)
{
    // A NaN can carry a sign bit, so it is replaced before the sign is read.
    if (std::isnan(amount)) {
        amount = 0;
    }
    const bool negative = std::signbit(amount);
    std::string digits;
    if (std::isinf(amount)) {
        digits = "∞";
    } else {
        // Halves away from zero, as the currency format rounds.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(std::round(amount)));
        const std::string plain = buffer;
        const std::size_t n = plain.size();
        for (std::size_t i = 0; i < n; ++i) {
            // A separator goes in wherever a multiple of three digits remains: for 12500, n is 5
            // and only i = 2 leaves 3, which gives 12, then 500.
            if (i > 0 && (n - i) % 3 == 0) {
                digits += kNarrowNoBreakSpace;
            }
            digits += plain[i];
        }
    }
    std::string out;
    if (negative) {
        out += '-';
    }
    out += digits;
    out += kNoBreakSpace;
    out += "F";
    out += kNarrowNoBreakSpace;
    out += "CFA";
    return out;
}

std::string formatDate(Instant instant)
{
    const LocalTime t = toLocal(instant);
    return dateText(t) + " " + twoDigits(t.hour) + ":" + twoDigits(t.minute);
}

std::string formatDate(std::string_view isoText)
{
    const auto instant = tryParseIso(isoText);
    return instant ? formatDate(*instant) : std::string();
}

std::string formatDateShort(Instant instant)
{
    return dateText(toLocal(instant));
}

std::string formatDateShort(std::string_view isoText)
{
    const auto instant = tryParseIso(isoText);
    return instant ? formatDateShort(*instant) : std::string();
}

std::string_view pluralFor(double count, std::string_view singular, std::string_view plural)
{
    // The magnitude decides, so -1 takes the singular. The answer views the caller's own text,
    // which must outlive it.
    return std::abs(count) < 2 ? singular : plural;
}

std::string formatReference(std::string_view id)
{
    if (id.find('-') != std::string_view::npos) {
        return asciiUpper(id);
    }
    // Identifiers of 12 characters or fewer pass whole; below 12 the unsigned size() - 12 would
    // wrap around.
    return asciiUpper(id.size() > 12 ? id.substr(id.size() - 12) : id);
}

} // namespace tilva::common
