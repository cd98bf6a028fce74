/*
 * Keeps the lines of a count in one vector, with at most one line per product id. count() upholds
 * that by searching before it adds, and remove() and contains() match on the same id.
 */
#include "domain/StockCount.h"

#include <algorithm>

namespace tilva::domain {

void StockCount::count(const Product &product, double counted)
{
    // A missing cost or stock is recorded as 0.
    StockDocumentLine line{.productId = product.id(),
                           .productName = product.name(),
                           .unitCost = product.cost().valueOr(0.0),
                           .theoretical = product.stock().valueOr(0.0),
                           .counted = counted};
    const auto it = std::find_if(lines_.begin(), lines_.end(),
                                 [&](const auto &held) { return held.productId == product.id(); });
    // A recount overwrites the line where it stands, so the lines stay in the order of their first
    // count.
    if (it == lines_.end()) {
        lines_.push_back(std::move(line));
    } else {
        *it = std::move(line);
    }
}

void StockCount::remove(const std::string &productId)
{
    std::erase_if(lines_, [&](const auto &line) { return line.productId == productId; });
}

bool StockCount::contains(const std::string &productId) const
{
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const auto &line) { return line.productId == productId; });
}

} // namespace tilva::domain
