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
// price the product had when it was added; its subtotal is always unit price × quantity less
// the line's discount.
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
    void clear()
    {
        lines_.clear();
        heldTicketId_.clear();
    }
    // The lines of a cart kept from an earlier visit, as they were, and the held ticket they
    // were resumed from (empty for none).
    void restore(std::vector<domain::SaleLine> lines, std::string heldTicketId = {})
    {
        lines_ = std::move(lines);
        heldTicketId_ = std::move(heldTicketId);
    }
    // A held ticket's lines, at their held prices, checked against the loaded stock as adding
    // them would be: a line above the stock is lowered to it, a line whose product is gone from
    // the catalogue is removed, each with its notice.
    std::vector<CartNotice> resume(const std::vector<domain::SaleLine> &lines,
                                   std::string heldTicketId);
    // The held ticket this cart was resumed from, which its sale closes; empty for none.
    const std::string &heldTicketId() const { return heldTicketId_; }

    // The catalogue's price of the line's product when it differs from the line's own.
    std::optional<double> currentPriceOf(const domain::SaleLine &line) const;
    bool hasPriceChanges() const;
    // Every line whose price changed since it was held takes the catalogue's price.
    void applyCurrentPrices();

    const std::vector<domain::SaleLine> &lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    bool isEmpty() const { return lines_.empty(); }
    // The row of a product's line, or -1.
    int rowOf(const std::string &productId) const;
    double total() const;

    // "Remise" on a line: the amount taken off it, from 0 to the line's unit price × quantity.
    // Whether the user may give it alone is decided apart (decideDiscount).
    void setLineDiscount(const std::string &productId, double amount);
    // "Remise sur le total": spread over the lines in whole francs (spreadDiscount), added to
    // what each line already has off.
    void applyTotalDiscount(double amount);
    // The lines' discounts added up.
    double discountTotal() const;

private:
    CataloguePtr catalogue_;
    std::vector<domain::SaleLine> lines_;
    std::string heldTicketId_;
};

} // namespace tilva::ui
