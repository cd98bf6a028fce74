/*
 * Builds what the figures walk in memory: a hash table from product id to product, and one flat
 * array of sale lines cut into a span per sale. The lookup comes first, because SoldSales resolves
 * each line through it while copying. Products themselves are pointed at, not copied, so their
 * list must outlive both.
 */
#include "domain/SoldSales.h"

#include "domain/SalesFigures.h"

#include <functional>

namespace tilva::domain {

ProductLookup::ProductLookup(const std::vector<Product> &products)
    : products_(products)
{
    // A power of two lets `hash & mask` stand for a modulo, and at least twice the number of
    // products keeps half the slots empty. 20 products give 64 slots.
    std::size_t capacity = 16;
    while (capacity < products.size() * 2)
        capacity *= 2;
    slots_.resize(capacity);
    const std::size_t mask = capacity - 1;
    for (const Product &product : products) {
        const std::size_t hash = std::hash<std::string_view>()(product.id());
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = slots_[i];
            if (!slot.product) {
                slot = {hash, product.id(), &product};
                break;
            }
            // The first product of an id stays.
            if (slot.hash == hash && slot.id == product.id())
                break;
        }
    }
}

const Product *ProductLookup::find(std::string_view id) const
{
    // A default-built lookup has no slots, and the mask below would wrap around to the largest
    // value.
    if (slots_.empty())
        return nullptr;
    const std::size_t mask = slots_.size() - 1;
    const std::size_t hash = std::hash<std::string_view>()(id);
    // The loop has no bound of its own: it ends because the table always keeps empty slots.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = slots_[i];
        if (!slot.product)
            return nullptr;
        if (slot.hash == hash && slot.id == id)
            return slot.product;
    }
}

ProductLookup lookupOf(const std::vector<Product> &products)
{
    return ProductLookup(products);
}

SoldSales::SoldSales(std::span<const Sale> sales, const ProductLookup &products)
{
    std::size_t count = 0;
    for (const Sale &sale : sales)
        count += sale.items().size();
    // Reserved whole first: the sales' spans point into it.
    lines_.reserve(count);
    sales_.reserve(sales.size());
    for (const Sale &sale : sales) {
        // If earlier sales filled three lines, this sale's span starts at index 3; a sale without
        // items gets an empty span.
        const std::size_t first = lines_.size();
        for (const SaleLine &line : sale.items()) {
            lines_.push_back(
                {products.find(line.productId), line.quantity, line.unitPrice, line.discount()});
        }
        sales_.push_back({sale.createdAt().toOptional(), revenueOf(sale.total()),
                          std::span<const SoldLine>(lines_.data() + first, lines_.size() - first)});
    }
}

} // namespace tilva::domain
