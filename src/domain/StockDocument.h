#pragma once

#include "domain/TextRules.h"

#include "common/Json.h"
#include "common/Time.h"

#include <string>
#include <string_view>
#include <vector>

namespace tilva::domain {

// The two documents that move stock in bulk.
inline constexpr std::string_view kStockReceipt = "receipt";
inline constexpr std::string_view kStockCount = "count";
// Their per-till sequences, apart from the sales'.
inline constexpr std::string_view kReceiptSequence = "receipt";
inline constexpr std::string_view kCountSequence = "count";

// One line of a reception (quantity received at a unit cost) or of a count (the stock the
// till held when the line was counted, the counted stock, and the cost the écart is valued at).
struct StockDocumentLine
{
    std::string productId{};
    std::string productName{};
    double quantity = 0;
    double unitCost = 0;
    double theoretical = 0;
    double counted = 0;

    // A count's écart: counted − theoretical.
    double difference() const { return counted - theoretical; }

    bool operator==(const StockDocumentLine &) const = default;
};

struct StockDocument
{
    std::string id{};
    std::string businessId{};
    std::string tillId{};
    std::string number{};
    std::string kind{};
    std::string supplier{};
    std::string reference{};
    std::vector<StockDocumentLine> lines{};
    std::string cashierId{};
    common::Instant createdAt{};
    common::Instant updatedAt{};

    // A reception's total: quantity × unit cost over the lines.
    double total() const;
    // A count's lines with an écart.
    int differences() const;
    // Throws ValidationError "Document de stock invalide" for an empty id or number, an unknown
    // kind, a line without product or with a number that is not finite.
    void validate() const;

    bool operator==(const StockDocument &) const = default;
};

// The lines as stored and sent: a reception's as productId, productName, quantity, unitCost; a
// count's as productId, productName, theoretical, counted, unitCost.
Json stockLinesJson(std::string_view kind, const std::vector<StockDocumentLine> &lines);
// Throws ValidationError for a list that is not of that form.
std::vector<StockDocumentLine> stockLinesFromJson(std::string_view kind, const Json &lines);

// "sdoc_" + a new UUID.
std::string newStockDocumentId();
// "{code}-R-{n}" and "{code}-I-{n}", n on 6 digits.
std::string stockDocumentNumber(std::string_view kind, std::string_view tillCode, std::int64_t n);

} // namespace tilva::domain
