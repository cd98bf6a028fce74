#include "ui/screens/dashboard/DashboardFigures.h"

#include "domain/SalesFigures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tilva::ui {

namespace {

double orZero(double value)
{
    return std::isnan(value) ? 0 : value;
}

} // namespace

std::string marginText(double margin)
{
    if (!std::isfinite(margin))
        margin = 0;
    // Rounded to one decimal first, so that a small loss reads "0.0%" rather than "-0.0%".
    double rounded = std::round(margin * 10) / 10;
    // A margin of -0.04 rounds to negative zero, which compares equal to 0; assigning 0 drops the
    // sign.
    if (rounded == 0)
        rounded = 0;
    char text[64];
    const auto result
        = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 1);
    // to_chars writes no terminating null, so the end of the text comes from result.ptr. It also
    // ignores the locale, which keeps the decimal point a point.
    return std::string(text, result.ptr) + "%";
}

std::vector<TopProduct> topProducts(std::span<const SoldSale> sales, const ProductLookup &products,
                                    std::size_t limit)
{
    // One tally per product of the list, in an array by its place there, each line added in
    // order: over a long period most of the catalogue sells, and sorting every line by product
    // was most of this work. Names are read only for the few entries kept.
    struct Tally
    {
        const domain::Product *product = nullptr;
        std::size_t firstSeen = 0;
        double quantity = 0;
        double revenue = 0;
    };
    std::vector<Tally> byProduct(products.size());
    std::vector<Tally *> tallies;
    std::size_t seen = 0;
    for (const SoldSale &sale : sales) {
        for (const SoldLine &line : sale.lines) {
            if (!line.product)
                continue;
            Tally &tally = byProduct[products.indexOf(*line.product)];
            if (!tally.product) {
                // The first line's own values, not added to 0: the sum starts as it is.
                tally = {line.product, seen, orZero(line.quantity), domain::lineRevenueOf(line)};
                tallies.push_back(&tally);
            } else {
                tally.quantity += orZero(line.quantity);
                tally.revenue += domain::lineRevenueOf(line);
            }
            ++seen;
        }
    }
    std::erase_if(tallies,
                  [](const Tally *t) { return !(t->quantity > 0) || std::isnan(t->revenue); });
    // Equal quantities keep the order in which the products were first met.
    const auto shown = std::min(limit, tallies.size());
    std::partial_sort(tallies.begin(), tallies.begin() + static_cast<std::ptrdiff_t>(shown),
                      tallies.end(), [](const Tally *a, const Tally *b) {
                          return a->quantity != b->quantity ? a->quantity > b->quantity
                                                            : a->firstSeen < b->firstSeen;
                      });
    std::vector<TopProduct> top;
    for (std::size_t i = 0; i < shown; ++i) {
        const Tally &t = *tallies[i];
        top.push_back({t.product->id(), t.product->name(), t.quantity, t.revenue});
    }
    return top;
}

std::vector<TopProduct> topProducts(std::span<const domain::Sale> sales,
                                    const ProductLookup &products, std::size_t limit)
{
    return topProducts(SoldSales(sales, products).sales(), products, limit);
}

DayPart dayPartOf(common::Instant instant)
{
    const int hour = common::toLocal(instant).hour;
    if (hour >= 6 && hour <= 11)
        return DayPart::Morning;
    if (hour >= 12 && hour <= 17)
        return DayPart::Afternoon;
    if (hour >= 18 && hour <= 22)
        return DayPart::Evening;
    return DayPart::Night;
}

const char *dayPartLabel(DayPart part)
{
    // There is no default label, so compilers can warn when a new part of the day is not handled
    // here.
    switch (part) {
    case DayPart::Morning:
        return "Matin";
    case DayPart::Afternoon:
        return "Après-midi";
    case DayPart::Evening:
        return "Soirée";
    case DayPart::Night:
        break;
    }
    return "Nuit";
}

std::vector<BusyPart> busyParts(std::span<const SoldSale> sales)
{
    std::vector<BusyPart> parts;
    std::array<int, 4> index{-1, -1, -1, -1};
    for (const SoldSale &sale : sales) {
        if (!sale.at)
            continue;
        const DayPart part = dayPartOf(*sale.at);
        int &slot = index[static_cast<std::size_t>(part)];
        if (slot < 0) {
            slot = static_cast<int>(parts.size());
            parts.push_back({part, 0, 0, 0});
        }
        BusyPart &entry = parts[static_cast<std::size_t>(slot)];
        ++entry.sales;
        entry.revenue += sale.total;
    }
    for (BusyPart &entry : parts)
        entry.average = domain::averageSale(entry.revenue, entry.sales);
    std::stable_sort(parts.begin(), parts.end(),
                     [](const BusyPart &a, const BusyPart &b) { return a.sales > b.sales; });
    return parts;
}

std::vector<BusyPart> busyParts(std::span<const domain::Sale> sales)
{
    // An empty lookup is enough, since only the time and the total of a sale are used.
    return busyParts(SoldSales(sales, {}).sales());
}

LowStock lowStockOf(const std::vector<domain::Product> &products, std::size_t shown)
{
    // A shop can have thousands of products running low; only a few are copied.
    std::vector<const domain::Product *> low;
    for (const domain::Product &product : products) {
        if (product.isLowStock())
            low.push_back(&product);
    }
    // Sorting pointers avoids moving whole products; they stay valid because the list is not
    // changed here. A missing stock sorts as 0.
    std::stable_sort(low.begin(), low.end(),
                     [](const domain::Product *a, const domain::Product *b) {
                         return orZero(a->stock().valueOr(0.0)) < orZero(b->stock().valueOr(0.0));
                     });
    // The count is taken before the cut: with 12 products low and 5 shown, it stays 12.
    LowStock result{low.size(), {}};
    for (std::size_t i = 0; i < low.size() && i < shown; ++i)
        result.lowest.push_back(*low[i]);
    return result;
}

} // namespace tilva::ui
