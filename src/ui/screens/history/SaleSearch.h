#pragma once

#include "domain/Sale.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tilva::ui {

// The history's search: a sale matches when the product name of one of its lines, or its id,
// contains the search text, all compared in lower case the way the point of sale compares
// (Unicode, accents kept). An empty text matches every sale. Copyable and safe to use on a
// worker.
class SaleSearch final
{
public:
    explicit SaleSearch(const QString &text = {});

    bool isEmpty() const { return needle_.isEmpty(); }
    const QString &text() const { return text_; }

    bool matches(std::string_view id, const std::vector<std::string_view> &productNames) const;
    // Text every matching sale holds in its stored lines or its id, ASCII letters in any case
    // (see SaleRepository::findKeys); empty when the search text gives none: it is not ASCII,
    // or holds a character the stored form escapes.
    std::string hint() const;
    bool matches(const domain::Sale &sale) const;

private:
    bool contains(std::string_view text) const;

    QString text_;
    QString needle_;
    // The lower-cased text when it is plain ASCII: an ASCII text is then searched byte by byte,
    // without conversion; it cannot hold a needle that is not ASCII.
    std::string asciiNeedle_;
    bool needleIsAscii_ = true;
};

} // namespace tilva::ui
