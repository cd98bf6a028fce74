/*
 * Converts refunds and their lines to and from JSON and refuses to build an inconsistent one.
 * Reading has two stages: strict helpers check that members are present and of the right type,
 * then the Refund constructor checks the values, so a refund built in code meets the same value
 * rules as one read from JSON. Members that are not known by name are kept in others and written
 * back, so they survive a read followed by a write.
 */
#include "domain/Refund.h"

#include "common/Uuid.h"
#include "domain/DomainError.h"
#include "domain/FieldJson.h"
#include "domain/Till.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace tilva::domain {

namespace {

// Gives one message for all structural faults and puts the precise cause in the details. It
// returns the error instead of throwing it, so each caller's own throw shows where the path ends.
ValidationError invalid(const std::string &why)
{
    return ValidationError("Remboursement invalide", Json::object({{"reason", why}}));
}

// The reference points into the object given and must not outlive it. A value that is not an
// object is reported as a missing member; a member holding null counts as present and is left to
// the caller's type check.
const Json &member(const Json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key)) {
        throw invalid(std::string("membre manquant: ") + key);
    }
    return object.at(key);
}

std::string text(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (!value.is_string()) {
        throw invalid(std::string("texte attendu: ") + key);
    }
    return value.get<std::string>();
}

// Missing and null both read as null, but a value of another type, such as a number, still throws
// through text().
Field<std::string> optionalText(const Json &object, const char *key)
{
    if (!object.contains(key) || object.at(key).is_null()) {
        return Field<std::string>::null();
    }
    return text(object, key);
}

double numberOf(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (!value.is_number()) {
        throw invalid(std::string("nombre attendu: ") + key);
    }
    return value.get<double>();
}

common::Instant instant(const Json &object, const char *key)
{
    // A missing or non-text member already fails in text() as an invalid refund; only text that
    // does not parse reaches the date error below.
    const auto parsed = common::tryParseIso(text(object, key));
    if (!parsed) {
        throw ValidationError("Date invalide: " + text(object, key));
    }
    return *parsed;
}

bool amount(double value)
{
    // Zero passes. The comparison alone would let infinity through, so the finite test is needed
    // as well.
    return std::isfinite(value) && value >= 0;
}

// The members of an object outside `known`, in their order; null when there are none.
template<std::size_t N>
Json othersOf(const Json &object, const std::array<std::string_view, N> &known)
{
    Json others;
    for (const auto &[key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            if (others.is_null())
                others = Json::object();
            others[key] = value;
        }
    }
    return others;
}

// Runs after the known members are written, so a key present in both would overwrite the known
// value. othersOf prevents that for records read from JSON by leaving known keys out.
void appendOthers(Json &out, const Json &others)
{
    if (others.is_object()) {
        for (const auto &[key, value] : others.items())
            out[key] = value;
    }
}

// Must list what RefundLine reads and writes. A member handled there but missing here would also
// land in others, and its old value would then be written over the current one.
constexpr std::array<std::string_view, 6> kLineMembers
    = {"productId", "productName", "quantity", "unitPrice", "subtotal", "restock"};
// The same rule holds for Refund's own members. The size is part of the type: a name beyond 18
// does not compile until the count is raised.
constexpr std::array<std::string_view, 18> kMembers
    = {"id",     "businessId", "tillId",    "sessionId",  "number",        "kind",
       "saleId", "lines",      "total",     "method",     "accountAmount", "customerId",
       "reason", "note",       "cashierId", "approvedBy", "createdAt",     "updatedAt"};

} // namespace

Json RefundLine::toJSON() const
{
    Json out = Json::object({{"productId", productId},
                             {"productName", productName},
                             {"quantity", numberJson(quantity)},
                             {"unitPrice", numberJson(unitPrice)},
                             {"subtotal", numberJson(subtotal)},
                             {"restock", restock}});
    appendOthers(out, others);
    return out;
}

RefundLine RefundLine::fromJSON(const Json &object)
{
    // Only a real boolean is accepted; 1 or "true" is refused, not converted.
    const Json &restock = member(object, "restock");
    if (!restock.is_boolean()) {
        throw invalid("booléen attendu: restock");
    }
    return {
        .productId = text(object, "productId"),
        .productName = text(object, "productName"),
        .quantity = numberOf(object, "quantity"),
        .unitPrice = numberOf(object, "unitPrice"),
        .subtotal = numberOf(object, "subtotal"),
        .restock = restock.get<bool>(),
        .others = othersOf(object, kLineMembers),
    };
}

Refund::Refund(RefundInit init)
    : fields_(std::move(init))
{
    // The checks read fields_ because init has already been moved from. A throw here means no
    // Refund comes into being.
    const RefundInit &f = fields_;
    if (f.id.empty() || f.saleId.empty() || f.number.empty()) {
        throw invalid("identifiant, vente ou numéro vide");
    }
    if (f.kind != kRefundVoid && f.kind != kRefundRefund) {
        throw invalid("nature inconnue: " + f.kind);
    }
    if (f.lines.empty()) {
        throw invalid("aucune ligne");
    }
    double sum = 0;
    for (const RefundLine &line : f.lines) {
        // Writing it as !(quantity > 0) refuses NaN as well as zero and negative values. Unit
        // price and subtotal may be 0, and the subtotal is taken as given, not recomputed from the
        // quantity.
        if (!(line.quantity > 0) || !std::isfinite(line.quantity) || !amount(line.unitPrice)
            || !amount(line.subtotal)) {
            throw invalid("ligne invalide: " + line.productName);
        }
        sum += line.subtotal;
    }
    // The 0.01 margin absorbs floating-point error: subtotals 0.1 and 0.2 add up to slightly more
    // than 0.3, yet a total of 0.3 passes. Subtotals 1500 and 2500 with a total of 4001 are
    // refused.
    if (!amount(f.total) || std::abs(f.total - sum) > 0.01 || !amount(f.accountAmount)) {
        throw invalid("total invalide");
    }
}

Json Refund::toJSON() const
{
    const RefundInit &f = fields_;
    Json lines = Json::array();
    for (const RefundLine &line : f.lines) {
        lines.push_back(line.toJSON());
    }
    Json out = Json::object();
    out["id"] = f.id;
    out["businessId"] = f.businessId;
    out["tillId"] = f.tillId;
    // Optional members are written even when they hold no value, and optionalText reads a null
    // back as null.
    out["sessionId"] = fieldJson(f.sessionId);
    out["number"] = f.number;
    out["kind"] = f.kind;
    out["saleId"] = f.saleId;
    out["lines"] = std::move(lines);
    out["total"] = numberJson(f.total);
    out["method"] = f.method;
    out["accountAmount"] = numberJson(f.accountAmount);
    out["customerId"] = fieldJson(f.customerId);
    out["reason"] = f.reason;
    out["note"] = fieldJson(f.note);
    out["cashierId"] = fieldJson(f.cashierId);
    out["approvedBy"] = fieldJson(f.approvedBy);
    out["createdAt"] = common::toIso(f.createdAt);
    out["updatedAt"] = common::toIso(f.updatedAt);
    // Comes last, so the extra members follow the known ones in the order they are added.
    appendOthers(out, f.others);
    return out;
}

Refund Refund::fromJSON(const Json &object)
{
    // The lines are read before the other members, so a faulty line is reported ahead of, say, a
    // missing id. An empty list gets through here and is refused by the constructor.
    const Json &lines = member(object, "lines");
    if (!lines.is_array()) {
        throw invalid("liste attendue: lines");
    }
    std::vector<RefundLine> read;
    for (const Json &line : lines) {
        read.push_back(RefundLine::fromJSON(line));
    }
    return Refund({
        .id = text(object, "id"),
        .businessId = text(object, "businessId"),
        .tillId = text(object, "tillId"),
        .sessionId = optionalText(object, "sessionId"),
        .number = text(object, "number"),
        .kind = text(object, "kind"),
        .saleId = text(object, "saleId"),
        .lines = std::move(read),
        .total = numberOf(object, "total"),
        .method = text(object, "method"),
        .accountAmount = numberOf(object, "accountAmount"),
        .customerId = optionalText(object, "customerId"),
        .reason = text(object, "reason"),
        .note = optionalText(object, "note"),
        .cashierId = optionalText(object, "cashierId"),
        .approvedBy = optionalText(object, "approvedBy"),
        .createdAt = instant(object, "createdAt"),
        .updatedAt = instant(object, "updatedAt"),
        .others = othersOf(object, kMembers),
    });
}

std::string newRefundId()
{
    return "ref_" + common::uuidV4();
}

std::string refundNumber(std::string_view code, std::int64_t n)
{
    // Code "T1" passes "T1-AV" to saleNumber, so refunds share the sales' number format under a
    // prefix of their own.
    return saleNumber(std::string(code) + "-AV", n);
}

} // namespace tilva::domain
