/*
 * Sorts a product list by how many items report low stock and sends no warning, a detailed one, or
 * a grouped one. The catalogue read for a business goes through the same check as a list the
 * caller already holds. Nothing is remembered between calls, so a product that is still low is
 * announced again each time.
 */
#include "domain/CheckLowStock.h"

#include "common/Format.h"
#include "domain/NumberText.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tilva::domain {

CheckLowStock::CheckLowStock(std::shared_ptr<ProductRepository> products,
                             std::shared_ptr<LowStockNotifier> notifier)
    : products_(std::move(products))
    , notifier_(std::move(notifier))
{}

void CheckLowStock::execute(const std::string &businessId)
{
    check(products_->findAll(businessId));
}

void CheckLowStock::check(const std::vector<Product> &products)
{
    std::vector<Product> low;
    for (const Product &product : products) {
        if (product.isLowStock()) {
            low.push_back(product);
        }
    }
    if (low.empty()) {
        return;
    }
    if (low.size() == 1) {
        const Product &product = low.front();
        // A stock stored as NULL counts as 0, as everywhere else in the figures.
        const double stock = product.stock().valueOr(0.0);
        // The singular covers everything up to 1: a stock of 0 or 1 gives "restant", 2 gives
        // "restants".
        const std::string plural = stock > 1 ? "s" : "";
        notifier_->warning("Stock faible",
                           "Le produit \"" + product.name() + "\" a un stock faible ("
                               + numberToText(stock) + " restant" + plural + ")",
                           kSingleDurationMs);
        return;
    }
    const std::size_t count = low.size();
    std::string names;
    // Names at most the first three, in the order of the list received, so the message stays short
    // however many are low.
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 3); ++i) {
        if (i > 0) {
            names += ", ";
        }
        names += low[i].name();
    }
    // With five low products A to E the text ends "A, B, C et 2 autres produits ont un stock
    // faible."; with exactly three, no remainder is mentioned.
    const std::string tail
        = count > 3 ? names + " et " + std::to_string(count - 3) + " "
                          + std::string(common::pluralFor(static_cast<double>(count - 3),
                                                          "autre produit", "autres produits"))
                          + " ont un stock faible."
                    : names + " ont un stock faible.";
    notifier_->warning("Attention Stocks",
                       std::to_string(count)
                           + " produits nécessitent un réapprovisionnement: " + tail,
                       kManyDurationMs);
}

} // namespace tilva::domain
