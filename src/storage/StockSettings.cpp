/*
 * Loads and saves the stock settings as one JSON text under a single key of the local store.
 * Reading starts from the defaults and replaces a field only when the stored value passes its
 * check.
 */
#include "storage/StockSettings.h"

#include "common/Json.h"
#include "common/Logger.h"
#include "storage/LocalStorage.h"

#include <cmath>

namespace tilva::storage {

namespace {

constexpr const char *kKey = "tilva_stock_settings";
constexpr const char *kLastPrice = "last";
constexpr const char *kAverage = "average";

} // namespace

StockSettings StockSettings::read(const LocalStorage &store)
{
    StockSettings settings;
    const std::optional<std::string> text = store.getItem(kKey);
    if (!text) {
        return settings;
    }
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // ends in the defaults below.
    const Json stored = Json::parse(*text, nullptr, false);
    if (!stored.is_object()) {
        common::logger().warn("[Stock] Unreadable stock settings, defaults used");
        return settings;
    }
    if (stored.value("costMethod", std::string()) == kLastPrice) {
        settings.costMethod = domain::CostMethod::LastPrice;
    }
    const auto cap = stored.find("discountCap");
    // A stored cap of 0 or 100 is accepted, while 120 or a text leaves the default.
    if (cap != stored.end() && cap->is_number() && std::isfinite(cap->get<double>())
        && cap->get<double>() >= 0 && cap->get<double>() <= 100) {
        settings.discountCap = cap->get<double>();
    }
    return settings;
}

void StockSettings::write(const LocalStorage &store) const
{
    Json out = Json::object();
    out["costMethod"] = costMethod == domain::CostMethod::LastPrice ? kLastPrice : kAverage;
    out["discountCap"] = discountCap;
    store.setItem(kKey, out.dump());
}

} // namespace tilva::storage
