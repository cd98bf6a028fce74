/*
 * Turns loosely typed stored values into record fields and finds columns by position. A repository
 * calls columnIndex() once per result, then at() for each value, and hands that value to one of
 * the field readers, which branch on text, number or neither.
 */
#include "storage/RowMapping.h"

#include "domain/DomainError.h"
#include "domain/FieldJson.h"
#include "domain/NumberText.h"

#include <algorithm>
#include <cmath>

namespace tilva::storage::rows {

namespace {

// Static, so that the reference at() returns for a missing column stays valid after the call.
const DbValue &nullValue()
{
    static const DbValue null;
    return null;
}

} // namespace

int columnIndex(const DbRow &row, std::string_view name)
{
    const auto &names = row.columns();
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

const DbValue &at(const DbRow &row, int index)
{
    // A row shorter than the index also reads as NULL, which covers the row without columns that
    // releasedRow() makes.
    if (index < 0 || static_cast<std::size_t>(index) >= row.size()) {
        return nullValue();
    }
    return row[static_cast<std::size_t>(index)];
}

domain::Field<std::string> textField(const DbValue &value)
{
    if (value.isText()) {
        return value.text();
    }
    if (value.isNumber()) {
        return domain::numberToText(value.toDouble());
    }
    return nullptr;
}

std::string nonEmptyTextOr(const DbValue &value, std::string_view fallback)
{
    if (value.isText()) {
        return value.text().empty() ? std::string(fallback) : value.text();
    }
    // The fallback is for NULL and empty text; the number 0 is a value and comes back as text.
    if (value.isNumber()) {
        return domain::numberToText(value.toDouble());
    }
    return std::string(fallback);
}

domain::Field<double> numberField(const DbValue &value)
{
    if (value.isNumber()) {
        return value.toDouble();
    }
    if (value.isText()) {
        return domain::toNumber(Json(value.text()));
    }
    return nullptr;
}

domain::Field<common::Instant> instantField(const DbValue &value,
                                            domain::Field<common::Instant> fallback)
{
    if (value.isText()) {
        const std::string &text = value.text();
        if (text.empty()) {
            return fallback;
        }
        if (const auto instant = common::tryParseIso(text)) {
            return *instant;
        }
        throw domain::ValidationError("Date invalide: " + text);
    }
    if (value.isNumber()) {
        // Milliseconds since 1970, as the records' JSON reading takes a number.
        const double millis = value.toDouble();
        // Checked before the cast, since converting NaN, an infinity or a double beyond the range
        // of int64 is undefined. The cast drops any fraction: 1500.9 becomes 1500.
        if (std::isfinite(millis) && std::fabs(millis) <= 8.64e15) {
            return common::fromMillis(static_cast<std::int64_t>(millis));
        }
        throw domain::ValidationError("Date invalide: " + domain::numberToText(millis));
    }
    return fallback;
}

bool isOne(const DbValue &value)
{
    return value.isNumber() && value.toDouble() == 1;
}

bool isNonZero(const DbValue &value)
{
    return value.isNumber() && value.toDouble() != 0;
}

DbRow releasedRow()
{
    // One shared empty column list, so releasing a row allocates no new one.
    static const auto noColumns = std::make_shared<const std::vector<std::string>>();
    return DbRow(noColumns, {});
}

std::string rowId(const DbRow &row, int idIndex)
{
    const DbValue &id = at(row, idIndex);
    if (id.isText()) {
        return id.text();
    }
    if (id.isNumber()) {
        return domain::numberToText(id.toDouble());
    }
    return "NULL";
}

} // namespace tilva::storage::rows
