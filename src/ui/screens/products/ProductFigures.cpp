/*
 * Sums up a product list in one pass for the figure cards, counting each category text once
 * through a set.
 */
#include "ui/screens/products/ProductFigures.h"

#include <string>
#include <unordered_set>

namespace tilva::ui {

bool isLowOnProductsScreen(const domain::Product &product)
{
    // A product without a stock value counts as 0, so it is low; in the stock value it adds
    // nothing.
    return product.stock().valueOr(0.0) <= kProductsLowStockLimit;
}

ProductFigures computeProductFigures(const std::vector<domain::Product> &products)
{
    ProductFigures figures;
    std::unordered_set<std::string> categories;
    for (const domain::Product &p : products) {
        ++figures.totalProducts;
        figures.stockValue += p.price().valueOr(0.0) * p.stock().valueOr(0.0);
        if (isLowOnProductsScreen(p))
            ++figures.lowStock;
        if (p.category().hasValue() && !p.category()->empty())
            categories.insert(*p.category());
    }
    figures.categories = static_cast<int>(categories.size());
    return figures;
}

} // namespace tilva::ui
