#pragma once

#include "domain/Product.h"

#include <vector>

namespace tilva::ui {

// Stock of 10 or less counts as low on the products screen (10 included); the low-stock toasts
// use the record's own, stricter rule.
inline constexpr double kProductsLowStockLimit = 10;
// Shown wherever a stock below 0 is: tills that sold the same units left it, a count mends it.
inline constexpr const char *kNegativeStockWarning = "Stock négatif : faites un inventaire";

bool isLowOnProductsScreen(const domain::Product &product);

// The four figure cards, worked out from the whole list, never from the filtered one.
struct ProductFigures
{
    int totalProducts = 0;
    // Sum of price × stock, at the sale price.
    double stockValue = 0;
    int lowStock = 0;
    // Distinct non-empty category texts, compared exactly.
    int categories = 0;

    bool operator==(const ProductFigures &) const = default;
};

ProductFigures computeProductFigures(const std::vector<domain::Product> &products);

} // namespace tilva::ui
