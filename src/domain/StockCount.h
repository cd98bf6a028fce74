#pragma once

#include "domain/Product.h"
#include "domain/StockDocument.h"

#include <string>
#include <vector>

namespace tilva::domain {

// An "Inventaire" in progress on this till: the lines counted so far, each with the stock the
// till held when its count was typed, so that sales made while counting give no false écart.
class StockCount
{
public:
    // Counts the product at `counted`, its theoretical stock and cost as the product holds them
    // now; counting a line again replaces it.
    void count(const Product &product, double counted);
    void remove(const std::string &productId);
    const std::vector<StockDocumentLine> &lines() const { return lines_; }
    bool contains(const std::string &productId) const;
    bool empty() const { return lines_.empty(); }

private:
    std::vector<StockDocumentLine> lines_;
};

} // namespace tilva::domain
