/*
 * Checks, totals and numbers stock documents, and converts their lines to and from JSON. The kind
 * decides which numbers a line carries in JSON: theoretical and counted for kStockCount, a
 * quantity otherwise. Writer and reader branch on it the same way, so they must change together.
 * Malformed input raises the same ValidationError wherever it is found.
 */
#include "domain/StockDocument.h"
#include "domain/TextRules.h"

#include "common/Uuid.h"
#include "domain/DomainError.h"
#include "domain/FieldJson.h"
#include "domain/Till.h"

#include <cmath>

namespace tilva::domain {

namespace {

// Checks all four numbers whatever the kind, so a NaN in one that the kind does not use still
// fails the document.
bool finite(const StockDocumentLine &line)
{
    return std::isfinite(line.quantity) && std::isfinite(line.unitCost)
           && std::isfinite(line.theoretical) && std::isfinite(line.counted);
}

// Integers are accepted and converted; a missing key, a null or a number written as text is
// refused.
double numberAt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        throw ValidationError("Document de stock invalide");
    }
    return it->get<double>();
}

std::string textAt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        throw ValidationError("Document de stock invalide");
    }
    return it->get<std::string>();
}

} // namespace

// 3 units at 200 and 2 at 50 give 700; theoretical and counted play no part.
double StockDocument::total() const
{
    double sum = 0;
    for (const StockDocumentLine &line : lines) {
        sum += line.quantity * line.unitCost;
    }
    return sum;
}

int StockDocument::differences() const
{
    int n = 0;
    for (const StockDocumentLine &line : lines) {
        // Compared with exactly 0, without a tolerance.
        n += line.difference() != 0 ? 1 : 0;
    }
    return n;
}

void StockDocument::validate() const
{
    // A document without lines passes, since only the lines present are checked.
    bool valid = !id.empty() && !number.empty() && (kind == kStockReceipt || kind == kStockCount);
    for (const StockDocumentLine &line : lines) {
        valid = valid && !line.productId.empty() && finite(line);
    }
    if (!valid) {
        throw ValidationError("Document de stock invalide");
    }
}

Json stockLinesJson(std::string_view kind, const std::vector<StockDocumentLine> &lines)
{
    Json list = Json::array();
    for (const StockDocumentLine &line : lines) {
        Json out = Json::object();
        out["productId"] = line.productId;
        out["productName"] = line.productName;
        if (kind == kStockCount) {
            out["theoretical"] = numberJson(line.theoretical);
            out["counted"] = numberJson(line.counted);
        } else {
            out["quantity"] = numberJson(line.quantity);
        }
        out["unitCost"] = numberJson(line.unitCost);
        list.push_back(std::move(out));
    }
    return list;
}

// One bad line rejects the whole list, while an empty array gives an empty result. Empty product
// ids get through here; validate() is what refuses them.
std::vector<StockDocumentLine> stockLinesFromJson(std::string_view kind, const Json &lines)
{
    if (!lines.is_array()) {
        throw ValidationError("Document de stock invalide");
    }
    std::vector<StockDocumentLine> out;
    for (const Json &line : lines) {
        if (!line.is_object()) {
            throw ValidationError("Document de stock invalide");
        }
        StockDocumentLine read{.productId = textAt(line, "productId"),
                               .productName = textAt(line, "productName"),
                               .unitCost = numberAt(line, "unitCost")};
        if (kind == kStockCount) {
            read.theoretical = numberAt(line, "theoretical");
            read.counted = numberAt(line, "counted");
        } else {
            read.quantity = numberAt(line, "quantity");
        }
        out.push_back(std::move(read));
    }
    return out;
}

std::string newStockDocumentId()
{
    return "sdoc_" + common::uuidV4();
}

std::string stockDocumentNumber(std::string_view kind, std::string_view tillCode, std::int64_t n)
{
    // Till code T1 gives the prefix "T1-I" for a count and "T1-R" for any other kind.
    const std::string prefix = std::string(tillCode) + (kind == kStockCount ? "-I" : "-R");
    return saleNumber(prefix, n);
}

} // namespace tilva::domain
