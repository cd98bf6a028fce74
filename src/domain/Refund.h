#pragma once

#include "common/Json.h"
#include "common/Time.h"
#include "domain/Field.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::domain {

// The two corrections of a recorded sale: a void cancels the whole sale made by mistake, a
// refund gives back some or all of its units later.
inline constexpr std::string_view kRefundVoid = "void";
inline constexpr std::string_view kRefundRefund = "refund";
// The per-till sequence of the numbers "{code}-AV-{n}".
inline constexpr std::string_view kRefundSequence = "refund";

// One line given back: which product, how many units, what they are worth, and whether they go
// back on the shelf ("Remettre en stock") or not (a damaged article).
struct RefundLine
{
    std::string productId{};
    std::string productName{};
    double quantity = 0;
    // The price paid for one unit.
    double unitPrice = 0;
    // What the line gives back.
    double subtotal = 0;
    bool restock = true;
    // The members a newer till wrote that this one does not know, in their order, handed on
    // unchanged; null when there are none.
    Json others{};

    // productId, productName, quantity, unitPrice, subtotal, restock, then the others.
    Json toJSON() const;
    static RefundLine fromJSON(const Json &object);

    bool operator==(const RefundLine &) const = default;
};

struct RefundInit
{
    std::string id{};
    std::string businessId{};
    std::string tillId{};
    Field<std::string> sessionId{};
    std::string number{};
    // kRefundVoid or kRefundRefund.
    std::string kind{};
    std::string saleId{};
    std::vector<RefundLine> lines{};
    // Positive: the value given back, the sum of the lines.
    double total = 0;
    // "cash", "mobile-money" or "card".
    std::string method{};
    double accountAmount = 0;
    Field<std::string> customerId{};
    std::string reason{};
    Field<std::string> note{};
    Field<std::string> cashierId{};
    // The administrator who authorised it for a user without the right.
    Field<std::string> approvedBy{};
    common::Instant createdAt{};
    common::Instant updatedAt{};
    // As a line's: what a newer till wrote that this one does not know. A refund is never
    // changed once stored, so a copy sent back must be the body first written.
    Json others{};
};

// A void or a refund of a sale: never changed once written; the sale itself never changes. It
// validates itself when constructed.
class Refund
{
public:
    // Throws ValidationError "Remboursement invalide" for an empty id, sale or number, an
    // unknown kind, no lines, a line whose quantity is not above 0 or whose amounts are not
    // finite and at least 0, or a total more than 0.01 away from the sum of the lines.
    explicit Refund(RefundInit init);

    const RefundInit &fields() const { return fields_; }
    const std::string &id() const { return fields_.id; }
    const std::string &saleId() const { return fields_.saleId; }
    const std::string &number() const { return fields_.number; }
    const std::string &kind() const { return fields_.kind; }
    bool isVoid() const { return fields_.kind == kRefundVoid; }
    const std::vector<RefundLine> &lines() const { return fields_.lines; }
    double total() const { return fields_.total; }
    const std::string &method() const { return fields_.method; }
    common::Instant createdAt() const { return fields_.createdAt; }

    // The record's wire and stored form: id, businessId, tillId, sessionId, number, kind, saleId,
    // lines, total, method, accountAmount, customerId, reason, note, cashierId, approvedBy,
    // createdAt, updatedAt, then the others; fields without a value as null.
    Json toJSON() const;
    // Reads that form; throws ValidationError for a member missing or of the wrong type, a time
    // that is not a date, or a record that breaks the rules above.
    static Refund fromJSON(const Json &object);

private:
    RefundInit fields_;
};

// "ref_" + a new version-4 UUID.
std::string newRefundId();
// "{code}-AV-{n}" with n on at least 6 digits: "C1-AV-000007".
std::string refundNumber(std::string_view code, std::int64_t n);

} // namespace tilva::domain
