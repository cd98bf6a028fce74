/*
 * Flattens sales into one array of sold lines, each joined to its product by id or to null when
 * the product is not found, and gives each sale a span over its own stretch. The lookup points
 * into the caller's product vector, which must therefore outlive the lookup and the SoldSales made
 * from it.
 */
#include "ui/screens/dashboard/SoldSales.h"

#include <cmath>

namespace tilva::ui {

ProductLookup lookupOf(const std::vector<domain::Product> &products)
{
    ProductLookup lookup;
    lookup.reserve(products.size());
    for (const domain::Product &product : products)
        lookup.emplace(product.id(), &product);
    return lookup;
}

SoldSales::SoldSales(std::span<const domain::Sale> sales, const ProductLookup &products)
{
    std::size_t count = 0;
    for (const domain::Sale &sale : sales)
        count += sale.items().size();
    // Reserved whole first: the sales' spans point into it.
    lines_.reserve(count);
    sales_.reserve(sales.size());
    for (const domain::Sale &sale : sales) {
        // A first sale of 2 lines and a second of 3 get the stretches 0 to 1 and 2 to 4.
        const std::size_t first = lines_.size();
        for (const domain::SaleLine &line : sale.items()) {
            const auto found = products.find(line.productId);
            lines_.push_back(
                {found == products.end() ? nullptr : found->second, line.quantity, line.unitPrice});
        }
        // A missing or NaN total counts as 0, so that one such sale cannot turn a whole sum into
        // NaN.
        const double total = sale.total().valueOr(0.0);
        sales_.push_back({sale.createdAt().toOptional(), std::isnan(total) ? 0 : total,
                          std::span<const SoldLine>(lines_.data() + first, lines_.size() - first)});
    }
}

} // namespace tilva::ui
