#pragma once

#include "domain/SaleLine.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/products/ProductCatalogue.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tilva::ui {

// What the cart asks the screen to tell the user.
struct CartNotice
{
    NotificationType type = NotificationType::Warning;
    QString title;
    QString message;

    bool operator==(const CartNotice &) const = default;
};

// The cart of the point of sale: at most one line per product, its limits read from the
// catalogue as loaded (the recording checks the stored stock again). A line keeps the name and
// price the product had when it was added; its subtotal is always unit price × quantity.
class Cart final
{
public:
    void setCatalogue(CataloguePtr catalogue) { catalogue_ = std::move(catalogue); }
    const CataloguePtr &catalogue() const { return catalogue_; }

    // A click on a product card.
    std::optional<CartNotice> add(const domain::Product &product);
    // The plus and minus buttons: 0 or less removes the line; above the loaded stock keeps it.
    // A product missing from the catalogue changes nothing.
    std::optional<CartNotice> setQuantity(const std::string &productId, double quantity);
    void remove(const std::string &productId);
    void clear() { lines_.clear(); }
    // The lines of a cart kept from an earlier visit, as they were.
    void restore(std::vector<domain::SaleLine> lines) { lines_ = std::move(lines); }

    const std::vector<domain::SaleLine> &lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    bool isEmpty() const { return lines_.empty(); }
    // The row of a product's line, or -1.
    int rowOf(const std::string &productId) const;
    double total() const;

private:
    CataloguePtr catalogue_;
    std::vector<domain::SaleLine> lines_;
};

} // namespace tilva::ui
