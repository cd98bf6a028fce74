/*
 * Reads and writes one line of a sale without losing members this till does not know. fromJSON
 * puts the five known members in fields and the rest in others, and toJSON writes them back in
 * that order. The discount has no field of its own: it lives in others, where its getter and
 * setter reach it.
 */
#include "domain/SaleLine.h"

#include "domain/FieldJson.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tilva::domain {

namespace {

// Not a number marks a missing value apart from a real 0. In a subtotal it spreads to the sale's
// sum, and Sale::validate() then refuses the sale.
double numberMember(const Json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return toNumber(object.at(key));
}

bool isOwnMember(std::string_view key)
{
    return std::find(SaleLine::kMembers.begin(), SaleLine::kMembers.end(), key)
           != SaleLine::kMembers.end();
}

} // namespace

double SaleLine::discount() const
{
    if (!others.is_object()) {
        return 0;
    }
    const auto it = others.find("discount");
    if (it == others.end() || !it->is_number()) {
        return 0;
    }
    const double amount = it->get<double>();
    return std::isfinite(amount) ? amount : 0;
}

// Leaves subtotal as it is, so the caller keeps the two in step.
void SaleLine::setDiscount(double amount)
{
    if (amount == 0) {
        if (others.is_object()) {
            others.erase("discount");
            if (others.empty()) {
                // An emptied object goes back to null so that the line compares equal to one that
                // never had a discount.
                others = Json();
            }
        }
        return;
    }
    if (!others.is_object()) {
        others = Json::object();
    }
    others["discount"] = numberJson(amount);
}

Json SaleLine::toJSON() const
{
    Json out = Json::object();
    auto &members = out.get_ref<Json::object_t &>();
    members.reserve(kMembers.size() + (others.is_object() ? others.size() : 0));
    members.emplace_back("productId", productId);
    members.emplace_back("productName", productName);
    members.emplace_back("quantity", numberJson(quantity));
    members.emplace_back("unitPrice", numberJson(unitPrice));
    members.emplace_back("subtotal", numberJson(subtotal));
    if (others.is_object()) {
        for (const auto &member : others.get_ref<const Json::object_t &>()) {
            // Appended without looking for duplicates, which relies on others holding none of the
            // five members; isOwnMember ensures that on reading.
            members.push_back(member);
        }
    }
    return out;
}

SaleLine SaleLine::fromJSON(const Json &object)
{
    SaleLine line{
        .productId = textField(object, "productId").valueOr(std::string()),
        .productName = textField(object, "productName").valueOr(std::string()),
        .quantity = numberMember(object, "quantity"),
        .unitPrice = numberMember(object, "unitPrice"),
        .subtotal = numberMember(object, "subtotal"),
    };
    if (object.is_object()) {
        for (const auto &[key, value] : object.get_ref<const Json::object_t &>()) {
            if (!isOwnMember(key)) {
                if (line.others.is_null()) {
                    line.others = Json::object();
                }
                line.others.get_ref<Json::object_t &>().emplace_back(key, value);
            }
        }
    }
    return line;
}

} // namespace tilva::domain
