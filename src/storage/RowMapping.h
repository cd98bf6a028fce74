#pragma once

#include "common/Json.h"
#include "common/Logger.h"
#include "common/Time.h"
#include "domain/Field.h"
#include "storage/DbValue.h"

#include <exception>
#include <string>
#include <string_view>
#include <vector>

// Conversions between stored values and record fields, shared by the repositories.
namespace tilva::storage::rows {

// The position of a column in the rows of one result, found once per result rather than by
// name on every row; -1 when the result has no such column.
int columnIndex(const DbRow &row, std::string_view name);
// The value at a position found by columnIndex(); NULL for -1.
const DbValue &at(const DbRow &row, int index);

// NULL gives null; a text as it is; a number as its text form.
domain::Field<std::string> textField(const DbValue &value);
// The text, or the fallback when the value is NULL or empty.
std::string nonEmptyTextOr(const DbValue &value, std::string_view fallback);
// NULL gives null; a number as it is; a text by the records' number reading (decimal text,
// otherwise not a number).
domain::Field<double> numberField(const DbValue &value);
// The stored time; `fallback` when the value is NULL or empty text. A text that is not a date
// throws ValidationError "Date invalide: {text}".
domain::Field<common::Instant> instantField(const DbValue &value,
                                            domain::Field<common::Instant> fallback);
// A stored flag holding exactly 1.
bool isOne(const DbValue &value);
// A stored flag holding any number but 0.
bool isNonZero(const DbValue &value);

// A flag as the number a BOOLEAN column must receive: true would be stored as the text "true".
inline Json flag(bool value)
{
    return value ? 1 : 0;
}
// A record's optional flag: 1 when set, 0 when false, null or absent.
inline Json flag(const domain::Field<bool> &value)
{
    return flag(value.valueOr(false));
}
inline Json iso(common::Instant instant)
{
    return common::toIso(instant);
}

// The id of a stored row for a log line, whatever the row holds.
std::string rowId(const DbRow &row, int idIndex);

// A row holding nothing, to release a row's values once they are mapped.
DbRow releasedRow();

// Maps every row with map(row), leaving out a row that cannot be mapped (a broken rule, a
// JSON text that does not parse) with one log line naming the table and the row's id: one
// damaged row must not hide the others. Each row is released as soon as it is mapped, so the
// memory it held serves the next records instead of piling up until the end.
template<class Record, class Map>
std::vector<Record> mapRows(DbRows &&rows, const char *table, int idIndex, Map &&map)
{
    std::vector<Record> records;
    records.reserve(rows.size());
    for (DbRow &row : rows) {
        try {
            records.push_back(map(row));
        } catch (const std::exception &error) {
            common::logger().error(std::string("Ligne illisible ignorée (table ") + table + ", id "
                                       + rowId(row, idIndex) + ")",
                                   error);
        }
        row = releasedRow();
    }
    return records;
}

} // namespace tilva::storage::rows
