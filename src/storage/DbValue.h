#pragma once

#include "common/Json.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tilva::storage {

// A failure of the database layer; what() carries SQLite's own message.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    DatabaseError(const std::string &message, int code)
        : std::runtime_error(message)
        , code_(code)
    {}

    // SQLite's extended result code (SQLITE_CONSTRAINT_UNIQUE, SQLITE_BUSY, ...); 0 when the
    // failure is not SQLite's own.
    int code() const { return code_; }
    // The disk is full, or it failed a read, a write or a sync.
    bool isDiskFull() const;
    bool isDiskError() const;

private:
    int code_ = 0;
};

// A value read from the database, by the storage class of what is stored: NULL, INTEGER,
// REAL or TEXT (TEXT that is not valid UTF-8 reads as NULL). BLOBs read as NULL.
class DbValue
{
public:
    DbValue() = default;
    DbValue(std::int64_t v)
        : value_(v)
    {}
    DbValue(int v)
        : value_(std::int64_t{v})
    {}
    DbValue(double v)
        : value_(v)
    {}
    DbValue(std::string v)
        : value_(std::move(v))
    {}

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(value_); }
    bool isReal() const { return std::holds_alternative<double>(value_); }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isText() const { return std::holds_alternative<std::string>(value_); }

    // The number, whichever numeric class holds it; 0 for NULL and text.
    double toDouble() const;
    std::int64_t toInt() const;
    // The text; empty for NULL; numbers are not converted.
    const std::string &text() const;
    // The value as JSON: null, an integer, a floating number or a string.
    Json toJson() const;

    bool operator==(const DbValue &) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string> value_;
};

// One result row: the values in column order, with the column names shared by all rows of
// one result.
class DbRow
{
public:
    DbRow(std::shared_ptr<const std::vector<std::string>> columns, std::vector<DbValue> values)
        : columns_(std::move(columns))
        , values_(std::move(values))
    {}

    const std::vector<std::string> &columns() const { return *columns_; }
    const std::vector<DbValue> &values() const { return values_; }
    std::size_t size() const { return values_.size(); }
    const DbValue &operator[](std::size_t index) const { return values_[index]; }
    // The value of the named column; a NULL value when the row has no such column.
    const DbValue &operator[](std::string_view column) const;
    bool has(std::string_view column) const;
    // The row as an object keyed by column names, in column order.
    Json toJson() const;

private:
    std::shared_ptr<const std::vector<std::string>> columns_;
    std::vector<DbValue> values_;
};

using DbRows = std::vector<DbRow>;

// Parameters bound in order to the "?" placeholders. null binds NULL, a string TEXT, a number
// a number (SQLite's column affinity then decides how it is stored); anything else (true,
// false, a list, an object) binds as TEXT holding its JSON text, so true is stored as "true".
using DbParams = std::vector<Json>;

struct ExecResult
{
    std::int64_t rowsAffected = 0;
    std::int64_t lastInsertId = 0;
};

} // namespace tilva::storage
