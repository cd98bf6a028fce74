#include "ui/screens/history/SaleSearch.h"

#include "ui/screens/products/ProductCatalogue.h"

#include <algorithm>

namespace tilva::ui {

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Whether lower-casing the text can give an ASCII letter from a character that is not ASCII:
// only the Kelvin sign (to "k") and the capital I with a dot (to "i" and a combining dot) do.
bool lowersIntoAscii(std::string_view text)
{
    return text.find("\xE2\x84\xAA") != std::string_view::npos
           || text.find("\xC4\xB0") != std::string_view::npos;
}

} // namespace

SaleSearch::SaleSearch(const QString &text)
    : text_(text)
    , needle_(searchLower(text))
{
    const QByteArray utf8 = needle_.toUtf8();
    asciiNeedle_.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    needleIsAscii_ = isAscii(asciiNeedle_);
}

bool SaleSearch::contains(std::string_view text) const
{
    // An ASCII needle is found in the lower-cased text exactly where it is found byte by byte
    // with ASCII letters folded: every other character lower-cases to characters that are not
    // ASCII, whose bytes are never ASCII either.
    if (needleIsAscii_ && !lowersIntoAscii(text)) {
        const auto found
            = std::search(text.begin(), text.end(), asciiNeedle_.begin(), asciiNeedle_.end(),
                          [](char a, char b) { return asciiLower(a) == b; });
        return found != text.end() || asciiNeedle_.empty();
    }
    if (isAscii(text))
        return false;
    return searchLower(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
        .contains(needle_);
}

std::string SaleSearch::hint() const
{
    const bool plain = std::all_of(asciiNeedle_.begin(), asciiNeedle_.end(), [](char c) {
        return c >= 0x20 && c != '"' && c != '\\' && c != 0x7f;
    });
    return needleIsAscii_ && plain ? asciiNeedle_ : std::string();
}

bool SaleSearch::matches(std::string_view id, const std::vector<std::string_view> &names) const
{
    if (isEmpty())
        return true;
    return std::any_of(names.begin(), names.end(),
                       [this](std::string_view name) { return contains(name); })
           || contains(id);
}

bool SaleSearch::matches(const domain::Sale &sale) const
{
    std::vector<std::string_view> names;
    names.reserve(sale.items().size());
    for (const domain::SaleLine &line : sale.items())
        names.push_back(line.productName);
    return matches(sale.id(), names);
}

} // namespace tilva::ui
