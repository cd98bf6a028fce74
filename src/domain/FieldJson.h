#pragma once

#include "common/Json.h"
#include "common/Time.h"
#include "domain/Field.h"

#include <string>
#include <string_view>

namespace tilva::domain {

// A number as JSON: a whole number within the exact range as an integer (1500, not 1500.0),
// anything else as a floating number, and null for a value that is not finite.
Json numberJson(double value);

inline Json jsonOf(double value)
{
    return numberJson(value);
}
inline Json jsonOf(const std::string &value)
{
    return value;
}
inline Json jsonOf(bool value)
{
    return value;
}
// ISO-8601 UTC text with milliseconds.
Json jsonOf(common::Instant value);

// The field's JSON value: its value, or null when it is null or absent (as a bound parameter
// or a stored text wants it).
template<typename T>
Json fieldJson(const Field<T> &field)
{
    return field.hasValue() ? jsonOf(*field) : Json(nullptr);
}

// Writes a field as a member of a JSON object: a value as itself, null as null, and nothing
// at all for a field that was never given.
template<typename T>
void putField(Json &object, const char *key, const Field<T> &field)
{
    if (field.isGiven()) {
        object[key] = fieldJson(field);
    }
}

// The conversion of a JSON value to a number that the records' JSON reading uses: numbers as
// they are, true 1, false and null 0, a text holding a decimal number (surrounding white space
// allowed, empty text 0) that number; anything else is not a number (NaN).
double toNumber(const Json &value);
// Whether a JSON value counts as set: false, null, 0, NaN and the empty text do not.
bool truthy(const Json &value);

// Reading a member of a JSON object into a field: a missing member (or an argument that is not
// an object) gives an absent field, null a null field.
Field<double> numberField(const Json &object, std::string_view key);
// Texts as they are; a number or a flag as its text form; a list or an object as its JSON text.
Field<std::string> textField(const Json &object, std::string_view key);
// Any other value by truthy().
Field<bool> flagField(const Json &object, std::string_view key);
// ISO-8601 text, or a number of milliseconds since 1970. Throws ValidationError
// "Date invalide: {text}" for anything else.
Field<common::Instant> instantField(const Json &object, std::string_view key);

// A text of a JSON object that counts as given only when it is a non-empty text: what the
// records' JSON reading replaces by a default when it is "absent or empty".
std::string nonEmptyTextOr(const Json &object, std::string_view key, std::string fallback);

} // namespace tilva::domain
