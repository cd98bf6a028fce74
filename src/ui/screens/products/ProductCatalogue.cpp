/*
 * Builds the search and display data of the loaded products in one pass, then answers lookups and
 * searches from it. Lower-case names go into one long string and each distinct category into a
 * list, and a key per row points into both. The constructor fills rows_ and keys_ in step with
 * products_, so one row number serves all three.
 */
#include "ui/screens/products/ProductCatalogue.h"

#include <functional>
#include <string_view>
#include <utility>

namespace tilva::ui {

QString searchLower(const QString &text)
{
    // Most names are Latin letters and digits: each maps to one character, which a table
    // lookup gives. Anything else (surrogates, letters that lower-case to two characters)
    // takes QString::toLower for the whole text.
    QString out = text;
    // Stays null until a letter has to change: out shares the text's buffer and the first data()
    // call copies it, so text already in lower case costs no copy.
    char16_t *data = nullptr;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        char16_t lower;
        if (c < 0x80) {
            lower = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        } else if (QChar::isSurrogate(c) || c == 0x0130) {
            return text.toLower();
        } else {
            lower = QChar::toLower(c);
        }
        if (lower != c) {
            if (!data)
                data = reinterpret_cast<char16_t *>(out.data());
            data[i] = lower;
        }
    }
    return out;
}

bool productMatches(const QString &name, const QString &category, const QString &search)
{
    const QString needle = searchLower(search);
    return searchLower(name).contains(needle) || searchLower(category).contains(needle);
}

ProductCatalogue::ProductCatalogue(std::vector<domain::Product> products)
    : products_(std::move(products))
{
    rows_.reserve(products_.size());
    keys_.reserve(products_.size());
    rowById_.reserve(products_.size());
    // Each category text is converted once and shared by its products.
    std::unordered_map<std::string_view, std::pair<QString, int>> categories;
    for (std::size_t i = 0; i < products_.size(); ++i) {
        const domain::Product &p = products_[i];
        Row row;
        SearchKey key;
        row.name = QString::fromStdString(p.name());
        const QString lowerName = searchLower(row.name);
        // Read before the append, so it is where this name starts. "Café" then "Thé" give
        // "caféthé" with slices (0, 4) and (4, 3); filter() looks inside each slice alone, so "ét"
        // matches neither.
        key.nameAt = static_cast<std::uint32_t>(names_.size());
        key.nameSize = static_cast<std::uint32_t>(lowerName.size());
        names_.append(reinterpret_cast<const char16_t *>(lowerName.constData()),
                      static_cast<std::size_t>(lowerName.size()));
        if (p.category().hasValue()) {
            auto [it, added] = categories.try_emplace(*p.category());
            if (added) {
                it->second.first = QString::fromStdString(*p.category());
                it->second.second = static_cast<int>(categories_.size());
                categories_.push_back(searchLower(it->second.first));
            }
            row.category = it->second.first;
            key.category = it->second.second;
        }
        if (p.image().hasValue() && !p.image()->empty()) {
            row.imageKey = std::hash<std::string_view>{}(*p.image());
            // 0 means no picture, so a hash that happens to be 0 is moved to 1.
            if (row.imageKey == 0)
                row.imageKey = 1;
        }
        rows_.push_back(std::move(row));
        keys_.push_back(key);
        // The first of a repeated id wins, as a lookup in the list would find it.
        rowById_.emplace(std::string_view(p.id()), static_cast<int>(i));
    }
}

int ProductCatalogue::rowOf(const std::string &id) const
{
    const auto it = rowById_.find(std::string_view(id));
    return it == rowById_.end() ? -1 : it->second;
}

// Null for an unknown id. The pointer goes into the catalogue's own list and is valid while the
// catalogue lives.
const domain::Product *ProductCatalogue::find(const std::string &id) const
{
    const int row = rowOf(id);
    return row < 0 ? nullptr : &products_[static_cast<std::size_t>(row)];
}

std::vector<int> ProductCatalogue::filter(const QString &search) const
{
    std::vector<int> rows;
    rows.reserve(keys_.size());
    const QString needle = searchLower(search);
    // Each category is tested once and its answer reused for all its products.
    std::vector<char> categoryMatches(categories_.size());
    for (std::size_t c = 0; c < categories_.size(); ++c)
        categoryMatches[c] = categories_[c].contains(needle);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const SearchKey &key = keys_[i];
        // An empty search keeps every row; a row without a category has index -1 and is tested by
        // name alone.
        if (needle.isEmpty() || (key.category >= 0 && categoryMatches[std::size_t(key.category)])
            || QStringView(names_.data() + key.nameAt, qsizetype(key.nameSize)).contains(needle))
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

} // namespace tilva::ui
