#include "ui/screens/products/ProductCatalogue.h"

#include <functional>
#include <string_view>
#include <utility>

namespace tilva::ui {

namespace {

QString textOf(const domain::Field<std::string> &field)
{
    return field.hasValue() ? QString::fromStdString(*field) : QString();
}

} // namespace

bool productMatches(const QString &name, const QString &category, const QString &search)
{
    const QString needle = search.toLower();
    return name.toLower().contains(needle) || category.toLower().contains(needle);
}

ProductCatalogue::ProductCatalogue(std::vector<domain::Product> products)
    : products_(std::move(products))
{
    rows_.reserve(products_.size());
    rowById_.reserve(products_.size());
    for (std::size_t i = 0; i < products_.size(); ++i) {
        const domain::Product &p = products_[i];
        Row row;
        row.name = QString::fromStdString(p.name());
        row.category = textOf(p.category());
        row.lowerName = row.name.toLower();
        row.lowerCategory = row.category.toLower();
        if (p.image().hasValue() && !p.image()->empty()) {
            row.imageKey = std::hash<std::string_view>{}(*p.image());
            if (row.imageKey == 0)
                row.imageKey = 1;
        }
        rows_.push_back(std::move(row));
        // The first of a repeated id wins, as a lookup in the list would find it.
        rowById_.emplace(p.id(), static_cast<int>(i));
    }
}

int ProductCatalogue::rowOf(const std::string &id) const
{
    const auto it = rowById_.find(id);
    return it == rowById_.end() ? -1 : it->second;
}

const domain::Product *ProductCatalogue::find(const std::string &id) const
{
    const int row = rowOf(id);
    return row < 0 ? nullptr : &products_[static_cast<std::size_t>(row)];
}

std::vector<int> ProductCatalogue::filter(const QString &search) const
{
    std::vector<int> rows;
    rows.reserve(rows_.size());
    const QString needle = search.toLower();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row &row = rows_[i];
        if (needle.isEmpty() || row.lowerName.contains(needle)
            || row.lowerCategory.contains(needle))
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

} // namespace tilva::ui
