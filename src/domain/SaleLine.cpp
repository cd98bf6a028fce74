/*
 * Converts a sale line to and from JSON, passing the subtotal through as it stands rather than
 * deriving it from quantity and unit price, and leaving any check to the sale.
 */
#include "domain/SaleLine.h"

#include "domain/FieldJson.h"

#include <limits>

namespace tilva::domain {

namespace {

double numberMember(const Json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key)) {
        // NaN rather than 0, so that a missing subtotal makes the sale's sum NaN and the sale is
        // refused.
        return std::numeric_limits<double>::quiet_NaN();
    }
    return toNumber(object.at(key));
}

} // namespace

Json SaleLine::toJSON() const
{
    Json out = Json::object();
    out["productId"] = productId;
    out["productName"] = productName;
    out["quantity"] = numberJson(quantity);
    out["unitPrice"] = numberJson(unitPrice);
    out["subtotal"] = numberJson(subtotal);
    return out;
}

SaleLine SaleLine::fromJSON(const Json &object)
{
    return {
        .productId = textField(object, "productId").valueOr(std::string()),
        .productName = textField(object, "productName").valueOr(std::string()),
        .quantity = numberMember(object, "quantity"),
        .unitPrice = numberMember(object, "unitPrice"),
        .subtotal = numberMember(object, "subtotal"),
    };
}

} // namespace tilva::domain
