/*
 * Builds, checks, prints and serialises a recorded sale. Both ways in, a filled SaleInit and
 * stored JSON, end in the constructor, which applies defaults and then validates, so a sale that
 * breaks a rule is never constructed. The receipt, the profit and the JSON are then derived from
 * the stored fields without changing them. A field keeps the difference between absent and null
 * from SaleInit through to toJSON, and several defaults depend on it.
 */
#include "domain/Sale.h"

#include "domain/DomainError.h"
#include "domain/FieldJson.h"
#include "domain/NumberText.h"
#include "domain/PaymentMethod.h"
#include "domain/TextRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace tilva::domain {

namespace {

constexpr double kTotalTolerance = 0.01;

// More than one cent apart, read as decimal amounts: 100 and 100.01 are one cent apart even
// though their binary forms differ by slightly more. Not a number is never within a cent.
bool moreThanOneCentApart(double a, double b)
{
    const double difference = std::fabs(a - b);
    // Comparisons with not-a-number are false, so without this test the return below would report
    // a match.
    if (std::isnan(difference)) {
        return true;
    }
    const double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
    // The slack grows with the amounts because the spacing of doubles does: near 100 it is about
    // 1.4e-12, far below a cent. The floor of 1 in scale keeps it from vanishing for amounts near
    // 0.
    const double slack = 64 * std::numeric_limits<double>::epsilon() * scale;
    return difference > kTotalTolerance + slack;
}

// "05/01/2026 09:07:03", local time.
std::string dateTimeWithSeconds(common::Instant instant)
{
    const common::LocalTime t = common::toLocal(instant);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year,
                  t.hour, t.minute, t.second);
    return buffer;
}

} // namespace

// An items list that is absent or null becomes empty here, which validate() then refuses. For
// businessId and isDeleted the default replaces an absent field, while null is kept.
Sale::Sale(SaleInit init)
    : id_(std::move(init.id))
    , items_(std::move(init.items).valueOr(std::vector<SaleLine>()))
    , total_(std::move(init.total))
    , paymentMethod_(std::move(init.paymentMethod))
    , customerName_(std::move(init.customerName))
    , customerPhone_(std::move(init.customerPhone))
    , cashierId_(std::move(init.cashierId))
    , mobileMoneyNumber_(std::move(init.mobileMoneyNumber))
    , businessId_(init.businessId.orDefault(std::string()))
    , isDeleted_(init.isDeleted.orDefault(false))
    , number_(std::move(init.number))
    , tillId_(std::move(init.tillId))
    , customerId_(std::move(init.customerId))
    , dueDate_(std::move(init.dueDate))
    , approvedBy_(std::move(init.approvedBy))
    , sessionId_(std::move(init.sessionId))
    , mobileMoneyOperator_(std::move(init.mobileMoneyOperator))
    , mobileMoneyReference_(std::move(init.mobileMoneyReference))
{
    // One reading of the clock serves both times, so a sale given neither has equal createdAt and
    // updatedAt.
    const common::Instant now = common::now();
    createdAt_ = init.createdAt.orDefault(now);
    updatedAt_ = init.updatedAt.orDefault(now);
    // Must stay last, since it reads the members set above.
    validate();
}

void Sale::validate() const
{
    if (items_.empty()) {
        throw ValidationError("Une vente doit contenir au moins un article");
    }
    // A total that is not a number passes this test, as the comparison is false, and is refused by
    // the comparison with the sum below.
    if (total_.hasValue() && *total_ < 0) {
        throw ValidationError("Le total ne peut pas être négatif",
                              Json::object({{"total", numberJson(*total_)}}));
    }
    double sum = 0;
    for (const SaleLine &line : items_) {
        sum += line.subtotal;
    }
    // An absent total stays not a number and so matches no sum, whereas null counts as 0 and
    // matches lines that add up to 0.
    double total = std::numeric_limits<double>::quiet_NaN();
    if (total_.hasValue()) {
        total = *total_;
    } else if (total_.isNull()) {
        total = 0;
    }
    if (moreThanOneCentApart(sum, total)) {
        Json context = Json::object({{"calculatedTotal", numberJson(sum)}});
        putField(context, "providedTotal", total_);
        throw ValidationError("Le total ne correspond pas à la somme des articles",
                              std::move(context));
    }
}

double Sale::calculateProfit(const std::unordered_map<std::string, double> &costs) const
{
    double profit = 0;
    for (const SaleLine &line : items_) {
        const auto it = costs.find(line.productId);
        if (it != costs.end()) {
            // The discount is subtracted because unitPrice is the price before it: 2 units at 500
            // costing 300 each, with 100 off, earn (500 − 300) × 2 − 100 = 300. A line whose
            // product has no known cost is skipped whole, its discount included.
            profit += (line.unitPrice - it->second) * line.quantity - line.discount();
        }
    }
    return profit;
}

std::string Sale::generateReceipt(std::string_view businessName) const
{
    std::string rule;
    for (int i = 0; i < 26; ++i) {
        // The character takes several bytes in UTF-8, so the rule is built by appending strings
        // rather than by repeating one char.
        rule += "━";
    }
    std::string out;
    const auto line = [&out](std::string_view text) {
        out += text;
        out += '\n';
    };
    line(rule);
    line(businessName);
    line(rule);
    line("");
    // Taken from the id, which is a plain string, and not from number_, which older sales lack.
    line("Reçu N°: " + std::string(lastCharacters(id_, 8)));
    // createdAt_ can still be null, because the constructor's default covers an absent time but
    // not a null one; the date is then left blank.
    line("Date: " + (createdAt_.hasValue() ? dateTimeWithSeconds(*createdAt_) : std::string()));
    line("");
    // The phone is printed under a name, so a sale with a phone but no name shows neither.
    if (customerName_.hasValue() && !customerName_->empty()) {
        line("Client: " + *customerName_);
        if (customerPhone_.hasValue() && !customerPhone_->empty()) {
            line("Tél: " + *customerPhone_);
        }
        line("");
    }
    line("Articles:");
    line(rule);
    for (const SaleLine &item : items_) {
        line(item.productName);
        // The subtotal is printed as stored, not recomputed, so a discounted line can read 2 x 500
        // = 900.
        line("  " + numberToText(item.quantity) + " x " + numberToLocaleText(item.unitPrice)
             + " FCFA = " + numberToLocaleText(item.subtotal) + " FCFA");
    }
    line(rule);
    line("TOTAL: " + numberToText(total_.valueOr(0.0)) + " FCFA");
    // An unknown method is shown as it is stored rather than left blank.
    line("Mode: " + getPaymentMethodLabel().value_or(paymentMethod_.valueOr(std::string())));
    line(rule);
    line("");
    line("Merci de votre visite!");
    return out;
}

// None covers both a method that was not given and one without a label; generateReceipt tells them
// apart by falling back to the stored text.
std::optional<std::string> Sale::getPaymentMethodLabel() const
{
    if (!paymentMethod_.hasValue()) {
        return std::nullopt;
    }
    return paymentMethodLabel(*paymentMethod_);
}

Json Sale::toJSON() const
{
    Json out = Json::object();
    out["id"] = id_;
    Json items = Json::array();
    for (const SaleLine &line : items_) {
        items.push_back(line.toJSON());
    }
    out["items"] = std::move(items);
    putField(out, "total", total_);
    putField(out, "paymentMethod", paymentMethod_);
    putField(out, "customerName", customerName_);
    putField(out, "customerPhone", customerPhone_);
    putField(out, "cashierId", cashierId_);
    putField(out, "mobileMoneyNumber", mobileMoneyNumber_);
    putField(out, "businessId", businessId_);
    putField(out, "createdAt", createdAt_);
    putField(out, "updatedAt", updatedAt_);
    putField(out, "isDeleted", isDeleted_);
    putField(out, "number", number_);
    putField(out, "tillId", tillId_);
    putField(out, "customerId", customerId_);
    putField(out, "dueDate", dueDate_);
    putField(out, "approvedBy", approvedBy_);
    putField(out, "sessionId", sessionId_);
    putField(out, "mobileMoneyOperator", mobileMoneyOperator_);
    putField(out, "mobileMoneyReference", mobileMoneyReference_);
    return out;
}

Sale Sale::fromJSON(const Json &object)
{
    std::vector<SaleLine> items;
    // Items that are missing or not an array leave the list empty, so the constructor throws
    // instead of yielding a sale without lines.
    if (object.is_object() && object.contains("items") && object.at("items").is_array()) {
        for (const Json &element : object.at("items")) {
            items.push_back(SaleLine::fromJSON(element));
        }
    }
    const bool hasTotal = object.is_object() && object.contains("total");
    // A missing total becomes not a number, which no sum matches, so the record is refused rather
    // than read as 0.
    const double total
        = hasTotal ? toNumber(object.at("total")) : std::numeric_limits<double>::quiet_NaN();
    // Null, missing and empty times become the current time, unlike in the constructor, which
    // keeps null. A null time written by toJSON therefore does not come back as null. Other text
    // goes to instantField, which reads the member again.
    const auto timeOrNow = [&object](const char *key) -> Field<common::Instant> {
        const Field<std::string> text = textField(object, key);
        if (!text.hasValue() || text->empty()) {
            return common::now();
        }
        return instantField(object, key);
    };
    const Field<bool> deleted = flagField(object, "isDeleted");
    // Designated initialisers must follow the order of the fields in SaleInit, so a new field goes
    // at the same place in both, and likewise in init().
    return Sale({
        .id
        = nonEmptyTextOr(object, "id", "sale_" + std::to_string(common::toMillis(common::now()))),
        .items = std::move(items),
        .total = total,
        .paymentMethod = nonEmptyTextOr(object, "paymentMethod", std::string(kPaymentCash)),
        .customerName = textField(object, "customerName"),
        .customerPhone = textField(object, "customerPhone"),
        .cashierId = textField(object, "cashierId"),
        .mobileMoneyNumber = textField(object, "mobileMoneyNumber"),
        .businessId = nonEmptyTextOr(object, "businessId", std::string()),
        .createdAt = timeOrNow("createdAt"),
        .updatedAt = timeOrNow("updatedAt"),
        .isDeleted = deleted.valueOr(false),
        .number = textField(object, "number"),
        .tillId = textField(object, "tillId"),
        .customerId = textField(object, "customerId"),
        .dueDate = textField(object, "dueDate"),
        .approvedBy = textField(object, "approvedBy"),
        .sessionId = textField(object, "sessionId"),
        .mobileMoneyOperator = textField(object, "mobileMoneyOperator"),
        .mobileMoneyReference = textField(object, "mobileMoneyReference"),
    });
}

// Copies the fields as they stand, null and absent ones included. The copy carries the old
// updatedAt, so a caller that changes something sets a new one itself; building a Sale from the
// result validates it again.
SaleInit Sale::init() const
{
    return {
        .id = id_,
        .items = items_,
        .total = total_,
        .paymentMethod = paymentMethod_,
        .customerName = customerName_,
        .customerPhone = customerPhone_,
        .cashierId = cashierId_,
        .mobileMoneyNumber = mobileMoneyNumber_,
        .businessId = businessId_,
        .createdAt = createdAt_,
        .updatedAt = updatedAt_,
        .isDeleted = isDeleted_,
        .number = number_,
        .tillId = tillId_,
        .customerId = customerId_,
        .dueDate = dueDate_,
        .approvedBy = approvedBy_,
        .sessionId = sessionId_,
        .mobileMoneyOperator = mobileMoneyOperator_,
        .mobileMoneyReference = mobileMoneyReference_,
    };
}

} // namespace tilva::domain
