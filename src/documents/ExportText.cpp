/*
 * Formats the short texts the exports print: a cut sale id, a number with one decimal and a time
 * of day. The functions are independent of each other and keep no state.
 */
#include "documents/ExportText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tilva::documents {

std::string shortSaleNumber(std::string_view saleId)
{
    // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) go with their lead byte,
    // so no character is cut in half.
    std::size_t i = 0;
    for (int chars = 0; i < saleId.size() && chars < 8; ++chars) {
        ++i;
        while (i < saleId.size() && (static_cast<std::uint8_t>(saleId[i]) & 0xC0) == 0x80) {
            ++i;
        }
    }
    return std::string(saleId.substr(0, i));
}

std::string fixedOneDecimal(double value)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    const double magnitude = std::fabs(value);
    double rounded = magnitude;
    // printf rounds an exact tie (x.x25, x.x75 are the only ones a double holds) to even;
    // toFixed rounds it up.
    const double scaled = magnitude * 10;
    // 0.25 gives scaled 2.5, an exact tie, and becomes (2 + 1) / 10 = 0.3, where printf alone
    // would write 0.2.
    if (magnitude * 4 == std::floor(magnitude * 4) && scaled - std::floor(scaled) == 0.5) {
        rounded = (std::floor(scaled) + 1) / 10;
    }
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.1f", rounded);
    std::string text = value < 0 ? "-" : "";
    text += buffer;
    return text;
}

std::string formatTimeOfDay(common::Instant instant)
{
    const common::LocalTime t = common::toLocal(instant);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buffer;
}

} // namespace tilva::documents
