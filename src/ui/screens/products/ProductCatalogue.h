#pragma once

#include "domain/Product.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tilva::ui {

// The text in lower case, accents kept: QString::toLower's answer, with a quicker path for the
// letters that map one to one.
QString searchLower(const QString &text);

// True when the name or the category, lower-cased, contains the search text lower-cased
// (accents kept); an empty search matches everything. Barcodes are not searched.
bool productMatches(const QString &name, const QString &category, const QString &search);

// The catalogue as loaded, with what the screens need of each product prepared once, off the
// GUI thread: the display texts, their lower-case forms for the search, a key for the picture.
// Immutable once built, so the screens, their models and the picture workers share one copy.
class ProductCatalogue final
{
public:
    ProductCatalogue() = default;
    explicit ProductCatalogue(std::vector<domain::Product> products);

    int size() const { return static_cast<int>(products_.size()); }
    bool isEmpty() const { return products_.empty(); }
    const std::vector<domain::Product> &products() const { return products_; }
    const domain::Product &at(int row) const { return products_[static_cast<std::size_t>(row)]; }
    const QString &name(int row) const { return rows_[static_cast<std::size_t>(row)].name; }
    const QString &category(int row) const { return rows_[static_cast<std::size_t>(row)].category; }
    // 0 when the product has no picture; otherwise a hash of the picture text.
    std::size_t imageKey(int row) const { return rows_[static_cast<std::size_t>(row)].imageKey; }

    // The row of a product id, or -1.
    int rowOf(const std::string &id) const;
    const domain::Product *find(const std::string &id) const;

    // The rows shown for a search text, in the catalogue's order.
    std::vector<int> filter(const QString &search) const;

private:
    struct Row
    {
        QString name;
        QString category;
        std::size_t imageKey = 0;
    };
    // Where a row's lower-case name lies in names_, and its category's index in categories_
    // (-1: none). A search reads these and names_ front to back, not the rows.
    struct SearchKey
    {
        std::uint32_t nameAt = 0;
        std::uint32_t nameSize = 0;
        int category = -1;
    };

    std::vector<domain::Product> products_;
    std::vector<Row> rows_;
    std::vector<SearchKey> keys_;
    // Every name in lower case, one after the other.
    std::u16string names_;
    // Each category in lower case, once: a shop has a few categories and thousands of products.
    std::vector<QString> categories_;
    // Keys are views of the products' own ids, which never move once the catalogue is built.
    std::unordered_map<std::string_view, int> rowById_;
};

using CataloguePtr = std::shared_ptr<const ProductCatalogue>;

} // namespace tilva::ui
