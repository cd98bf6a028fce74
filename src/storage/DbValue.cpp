/*
 * Reads stored values and rows as numbers, texts or JSON. A value asked for in a type it does not
 * hold gives zero or an empty text, and an unknown column name gives a NULL value, so lookups can
 * be chained without checks. Those fallbacks are returned by reference, which is why they live in
 * function-local statics.
 */
#include "storage/DbValue.h"

#include <sqlite3.h>

#include <algorithm>

namespace tilva::storage {

// The extended codes keep the primary code in their low byte.
bool DatabaseError::isDiskFull() const
{
    return (code_ & 0xff) == SQLITE_FULL;
}

bool DatabaseError::isDiskError() const
{
    // SQLITE_IOERR_READ, for example, is 266, and 266 & 0xff is 10, which is SQLITE_IOERR.
    return (code_ & 0xff) == SQLITE_IOERR;
}

namespace {

const std::string &emptyText()
{
    static const std::string empty;
    return empty;
}

const DbValue &nullValue()
{
    static const DbValue null;
    return null;
}

} // namespace

double DbValue::toDouble() const
{
    if (const auto *i = std::get_if<std::int64_t>(&value_)) {
        return static_cast<double>(*i);
    }
    if (const auto *d = std::get_if<double>(&value_)) {
        return *d;
    }
    return 0.0;
}

std::int64_t DbValue::toInt() const
{
    if (const auto *i = std::get_if<std::int64_t>(&value_)) {
        return *i;
    }
    if (const auto *d = std::get_if<double>(&value_)) {
        // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<std::int64_t>(*d);
    }
    return 0;
}

const std::string &DbValue::text() const
{
    if (const auto *s = std::get_if<std::string>(&value_)) {
        return *s;
    }
    return emptyText();
}

Json DbValue::toJson() const
{
    if (const auto *i = std::get_if<std::int64_t>(&value_)) {
        return *i;
    }
    if (const auto *d = std::get_if<double>(&value_)) {
        return *d;
    }
    if (const auto *s = std::get_if<std::string>(&value_)) {
        return *s;
    }
    return nullptr;
}

const DbValue &DbRow::operator[](std::string_view column) const
{
    const auto &names = *columns_;
    // The match is exact, and the first of two columns with one name wins.
    const auto it = std::find(names.begin(), names.end(), column);
    if (it == names.end()) {
        return nullValue();
    }
    const auto index = static_cast<std::size_t>(it - names.begin());
    return index < values_.size() ? values_[index] : nullValue();
}

bool DbRow::has(std::string_view column) const
{
    const auto &names = *columns_;
    return std::find(names.begin(), names.end(), column) != names.end();
}

Json DbRow::toJson() const
{
    Json object = Json::object();
    const auto &names = *columns_;
    for (std::size_t i = 0; i < names.size() && i < values_.size(); ++i) {
        // Here the later of two columns with one name wins, as it overwrites the earlier member.
        object[names[i]] = values_[i].toJson();
    }
    return object;
}

} // namespace tilva::storage
