#pragma once

#include "domain/Product.h"
#include "domain/Sale.h"
#include "domain/SalesFigures.h"
#include "ui/screens/dashboard/ChartPoints.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tilva::ui {

// The margin is the figures' own rule; the dashboard reads it by its name.
using domain::averageMargin;

// The margin with one decimal and a point: "23.5%".
std::string marginText(double margin);

struct TopProduct
{
    std::string productId;
    std::string name;
    double quantity = 0;
    double revenue = 0;

    bool operator==(const TopProduct &) const = default;
};

// The five best sellers by units, over the sales as given (newest first) and their lines in
// order. Lines of products no longer in the list are left out; each line is valued by
// domain::lineRevenueOf. Equal quantities keep the order first met. The lines' products are
// those `products` found.
std::vector<TopProduct> topProducts(std::span<const SoldSale> sales, const ProductLookup &products,
                                    std::size_t limit = 5);
std::vector<TopProduct> topProducts(std::span<const domain::Sale> sales,
                                    const ProductLookup &products, std::size_t limit = 5);

enum class DayPart { Morning, Afternoon, Evening, Night };

// By the local hour: 6–11 morning, 12–17 afternoon, 18–22 evening, 23 and 0–5 night.
DayPart dayPartOf(common::Instant instant);
// "Matin", "Après-midi", "Soirée", "Nuit".
const char *dayPartLabel(DayPart part);

struct BusyPart
{
    DayPart part = DayPart::Morning;
    std::int64_t sales = 0;
    double revenue = 0;
    double average = 0;

    bool operator==(const BusyPart &) const = default;
};

// The parts of the day that hold at least one sale, busiest first (equal counts keep the
// order first met), each with its revenue and its average sale.
std::vector<BusyPart> busyParts(std::span<const SoldSale> sales);
std::vector<BusyPart> busyParts(std::span<const domain::Sale> sales);

// The products under 10 in stock: how many, and the `shown` lowest, lowest first (equal
// stocks keep the list's order).
struct LowStock
{
    std::size_t count = 0;
    std::vector<domain::Product> lowest;
};
LowStock lowStockOf(const std::vector<domain::Product> &products, std::size_t shown = 5);

} // namespace tilva::ui
