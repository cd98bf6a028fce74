#pragma once

#include "common/Time.h"
#include "domain/Product.h"
#include "domain/Sale.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::domain {

// The live products of the business by id, the first one of each id as the list gives them.
// Open addressing over one array: a large catalogue is looked up once per sale line, and a
// chain of nodes per look-up is what such a loop waits on. The list outlives the lookup.
class ProductLookup
{
public:
    ProductLookup() = default;
    explicit ProductLookup(const std::vector<Product> &products);

    // The product of that id, or null.
    const Product *find(std::string_view id) const;
    // How many products the list holds, and the place in it of one this lookup found: a
    // tally per product can then be an array.
    std::size_t size() const { return products_.size(); }
    std::size_t indexOf(const Product &product) const
    {
        return static_cast<std::size_t>(&product - products_.data());
    }

private:
    // The id is kept beside its product: a look-up then reads the product only once found.
    struct Slot
    {
        std::size_t hash = 0;
        std::string_view id;
        const Product *product = nullptr;
    };
    std::span<const Product> products_;
    std::vector<Slot> slots_;
};

ProductLookup lookupOf(const std::vector<Product> &products);

// A sale line with its product looked up (null when the product is no longer live), its
// quantity and unit price as stored.
struct SoldLine
{
    const Product *product = nullptr;
    double quantity = 0;
    double unitPrice = 0;
    // The amount taken off the line: the figures count what was paid.
    double discount = 0;
};

// A sale as the figures read it: its time, its total (0 when missing or not a number) and
// its lines.
struct SoldSale
{
    std::optional<common::Instant> at;
    double total = 0;
    std::span<const SoldLine> lines;
};

// Sales with their lines' products looked up once, side by side in memory: the figures, the
// dashboard's chart and best sellers all walk the same lines, and a shop's period holds
// thousands.
class SoldSales
{
public:
    SoldSales(std::span<const Sale> sales, const ProductLookup &products);
    SoldSales(const SoldSales &) = delete;
    SoldSales &operator=(const SoldSales &) = delete;

    // In the order given.
    std::span<const SoldSale> sales() const { return sales_; }

private:
    std::vector<SoldLine> lines_;
    std::vector<SoldSale> sales_;
};

} // namespace tilva::domain
