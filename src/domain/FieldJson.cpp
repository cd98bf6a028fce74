/*
 * Reads members of JSON objects into three-state fields and turns values back into JSON. The field
 * readers each hand a conversion to readField, which settles the missing and null cases first, so
 * a conversion sees only members that are present and not null. Numbers and flags can also be
 * converted on their own, from a whole JSON value. A value that cannot be read as a number becomes
 * NaN, while one that cannot be read as a date throws.
 */
#include "domain/FieldJson.h"

#include "domain/DomainError.h"
#include "domain/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tilva::domain {

namespace {

// The result points into the object, so it is good only while the object lives and is not changed.
const Json *member(const Json &object, std::string_view key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// " -12.5 " is trimmed, loses its sign, is parsed as 12.5 and gives -12.5. The sign is taken off
// by hand because from_chars does not accept a leading '+'; a second sign, as in "+-5", then fails
// the digit test and gives NaN.
double textToNumber(std::string_view text)
{
    while (!text.empty() && isJsonSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isJsonSpace(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return 0;
    }
    std::string_view body = text;
    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body == "Infinity") {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    // Only plain decimal forms: from_chars would also take "inf", "nan" and hexadecimal.
    if (body.empty()
        || !(std::isdigit(static_cast<unsigned char>(body.front())) || body.front() == '.')) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    double value = 0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value,
                                        std::chars_format::general);
    // The end pointer must reach the end of the text: "12px" parses as 12 but stops at the 'p', so
    // it is NaN. A number out of range for a double, such as "1e999", is NaN too.
    if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return negative ? -value : value;
}

// A member read into a field: absent stays absent, null stays null, anything else goes
// through the conversion.
template<typename T, typename Convert>
Field<T> readField(const Json &object, std::string_view key, Convert convert)
{
    const Json *v = member(object, key);
    if (!v) {
        return {};
    }
    if (v->is_null()) {
        return nullptr;
    }
    // The result is stored as a value even when it is NaN, so a number field read from "abc" has a
    // value and is not null.
    return convert(*v);
}

} // namespace

Json numberJson(double value)
{
    if (!std::isfinite(value)) {
        return nullptr;
    }
    constexpr double kExact = 9007199254740992.0; // 2^53
    // The bound also keeps the cast to a 64-bit integer in range. 1500.0 passes both tests and
    // becomes 1500; 1500.5 fails the first and stays a floating number.
    if (value == std::trunc(value) && std::fabs(value) <= kExact) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

Json jsonOf(common::Instant value)
{
    return common::toIso(value);
}

double toNumber(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::null:
        return 0;
    case Json::value_t::string:
        return textToNumber(value.get_ref<const std::string &>());
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

bool truthy(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
        const double n = value.get<double>();
        // NaN differs from 0, so it needs a test of its own to count as not set.
        return n != 0 && !std::isnan(n);
    }
    case Json::value_t::string:
        return !value.get_ref<const std::string &>().empty();
    // Lists and objects count as set even when they are empty.
    default:
        return true;
    }
}

Field<double> numberField(const Json &object, std::string_view key)
{
    return readField<double>(object, key, [](const Json &v) { return toNumber(v); });
}

Field<std::string> textField(const Json &object, std::string_view key)
{
    return readField<std::string>(object, key, [](const Json &v) -> std::string {
        if (v.is_string()) {
            return v.get<std::string>();
        }
        if (v.is_number()) {
            // Going through numberToText writes 1500.0 as "1500", where dump() would keep the
            // decimal.
            return numberToText(v.get<double>());
        }
        return v.dump();
    });
}

Field<bool> flagField(const Json &object, std::string_view key)
{
    return readField<bool>(object, key, [](const Json &v) { return truthy(v); });
}

namespace {

common::Instant instantOf(const Json &value, std::string_view key)
{
    const Json *v = &value;
    if (v->is_string()) {
        const auto &text = v->get_ref<const std::string &>();
        if (const auto instant = common::tryParseIso(text)) {
            return *instant;
        }
        throw ValidationError("Date invalide: " + text, Json::object({{std::string(key), text}}));
    }
    if (v->is_number()) {
        const double millis = v->get<double>();
        // The range is checked before the cast, which would be undefined for NaN or a number too
        // large for the integer. A fraction of a millisecond is cut off: 1500.9 becomes 1500.
        if (std::isfinite(millis) && std::fabs(millis) <= 8.64e15) {
            return common::fromMillis(static_cast<std::int64_t>(millis));
        }
    }
    throw ValidationError("Date invalide: " + v->dump(), Json::object({{std::string(key), *v}}));
}

} // namespace

Field<common::Instant> instantField(const Json &object, std::string_view key)
{
    return readField<common::Instant>(object, key,
                                      [key](const Json &v) { return instantOf(v, key); });
}

std::string nonEmptyTextOr(const Json &object, std::string_view key, std::string fallback)
{
    const Field<std::string> text = textField(object, key);
    // The text has already been converted, so a numeric 42 counts as given and comes back as "42".
    if (text.hasValue() && !text->empty()) {
        return *text;
    }
    return fallback;
}

} // namespace tilva::domain
