/*
 * Turns clicks and edits into changes of the sale's lines, checking quantities against the
 * catalogue's stock and answering with a notice when that check refuses or lowers something. add()
 * hands a product that already has a line to setQuantity(), which looks it up again in the
 * catalogue, so setCatalogue() has to come first. A change of quantity, price or discount on an
 * existing line ends in refreshSubtotal(), which keeps discount and subtotal in step; total() and
 * discountTotal() just add up the stored figures.
 */
#include "ui/screens/pos/Cart.h"

#include "domain/Discounts.h"
#include "ui/frame/DisplayText.h"

#include <algorithm>
#include <cmath>

namespace tilva::ui {

namespace {

CartNotice stockNotice(NotificationType type, const QString &message)
{
    return {type, QStringLiteral("Stock insuffisant"), message};
}

// The subtotal after a change of quantity or price: the discount kept, never above the line.
void refreshSubtotal(domain::SaleLine &line)
{
    const double gross = line.unitPrice * line.quantity;
    // Going from 3 to 1 at 500 with 800 off gives a gross of 500, so the discount drops to 500 and
    // the subtotal to 0. The max() keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow.
    const double discount = std::clamp(line.discount(), 0.0, std::max(gross, 0.0));
    line.setDiscount(discount);
    line.subtotal = gross - discount;
}

} // namespace

std::optional<CartNotice> Cart::add(const domain::Product &product)
{
    // A product with no stock figure counts as out of stock.
    const double stock = product.stock().valueOr(0.0);
    const QString name = QString::fromStdString(product.name());
    if (stock <= 0)
        return stockNotice(NotificationType::Error, name + QStringLiteral(" n'est plus en stock"));

    const int row = rowOf(product.id());
    if (row >= 0) {
        const domain::SaleLine &line = lines_[static_cast<std::size_t>(row)];
        // Tested here as well as in setQuantity() so that the notice can name the product.
        if (line.quantity >= stock) {
            return stockNotice(
                NotificationType::Warning,
                QStringLiteral("Stock disponible pour %1: %2").arg(name, numberText(stock)));
        }
        return setQuantity(product.id(), line.quantity + 1);
    }

    const double price = product.price().valueOr(0.0);
    lines_.push_back({.productId = product.id(),
                      .productName = product.name(),
                      .quantity = 1,
                      .unitPrice = price,
                      .subtotal = price});
    return std::nullopt;
}

std::optional<CartNotice> Cart::setQuantity(const std::string &productId, double quantity)
{
    // Without a catalogue, or with the product gone from it, even a quantity of 0 leaves the line;
    // remove() needs no catalogue.
    const domain::Product *product = catalogue_ ? catalogue_->find(productId) : nullptr;
    if (!product)
        return std::nullopt;
    if (quantity <= 0) {
        remove(productId);
        return std::nullopt;
    }
    const double stock = product->stock().valueOr(0.0);
    if (quantity > stock) {
        return stockNotice(NotificationType::Warning,
                           QStringLiteral("Stock disponible: ") + numberText(stock));
    }
    // A product without a line is left without one: creating lines is up to add().
    const int row = rowOf(productId);
    if (row >= 0) {
        domain::SaleLine &line = lines_[static_cast<std::size_t>(row)];
        line.quantity = quantity;
        refreshSubtotal(line);
    }
    return std::nullopt;
}

void Cart::remove(const std::string &productId)
{
    std::erase_if(lines_,
                  [&](const domain::SaleLine &line) { return line.productId == productId; });
}

std::vector<CartNotice> Cart::resume(const std::vector<domain::SaleLine> &lines,
                                     std::string heldTicketId)
{
    // The lines are emptied before the loop reads its argument, so the caller must not pass this
    // cart's own lines().
    lines_.clear();
    heldTicketId_ = std::move(heldTicketId);
    std::vector<CartNotice> notices;
    for (const domain::SaleLine &held : lines) {
        // The held name is used because the product may no longer be there to ask.
        const QString name = QString::fromStdString(held.productName);
        const domain::Product *product = catalogue_ ? catalogue_->find(held.productId) : nullptr;
        if (!product) {
            notices.push_back({NotificationType::Warning, QStringLiteral("Produit indisponible"),
                               name + QStringLiteral(" n'est plus au catalogue")});
            continue;
        }
        const double stock = product->stock().valueOr(0.0);
        domain::SaleLine line = held;
        if (line.quantity > stock) {
            notices.push_back(stockNotice(
                NotificationType::Warning,
                QStringLiteral("Stock disponible pour %1: %2").arg(name, numberText(stock))));
            // With no stock left the line is dropped after its notice; otherwise 5 held against a
            // stock of 3 becomes 3, and the subtotal follows.
            if (stock <= 0)
                continue;
            line.quantity = stock;
            refreshSubtotal(line);
        }
        lines_.push_back(std::move(line));
    }
    return notices;
}

std::optional<double> Cart::currentPriceOf(const domain::SaleLine &line) const
{
    const domain::Product *product = catalogue_ ? catalogue_->find(line.productId) : nullptr;
    // A product without a price counts as unchanged, so the line keeps the price it has.
    if (!product || !product->price().hasValue() || *product->price() == line.unitPrice)
        return std::nullopt;
    return *product->price();
}

bool Cart::hasPriceChanges() const
{
    // The optional is tested for presence, not value: a new price of 0 is a change too.
    return std::any_of(lines_.begin(), lines_.end(),
                       [this](const domain::SaleLine &line) { return currentPriceOf(line); });
}

void Cart::applyCurrentPrices()
{
    for (domain::SaleLine &line : lines_) {
        if (const std::optional<double> price = currentPriceOf(line)) {
            line.unitPrice = *price;
            refreshSubtotal(line);
        }
    }
}

int Cart::rowOf(const std::string &productId) const
{
    const auto it = std::find_if(lines_.begin(), lines_.end(), [&](const domain::SaleLine &line) {
        return line.productId == productId;
    });
    return it == lines_.end() ? -1 : static_cast<int>(it - lines_.begin());
}

void Cart::setLineDiscount(const std::string &productId, double amount)
{
    const int row = rowOf(productId);
    // An infinite or NaN amount is ignored, as it would spoil the totals; a negative or too large
    // one is brought into range by refreshSubtotal().
    if (row < 0 || !std::isfinite(amount))
        return;
    domain::SaleLine &line = lines_[static_cast<std::size_t>(row)];
    line.setDiscount(std::round(amount));
    refreshSubtotal(line);
}

void Cart::applyTotalDiscount(double amount)
{
    // The spread works on what is left to pay on each line, not on its gross. A line of 1000 with
    // 100 off enters as 900; a share of 50 then makes its discount 150 and its subtotal 850.
    std::vector<double> subtotals;
    for (const domain::SaleLine &line : lines_)
        subtotals.push_back(line.subtotal);
    const std::vector<double> shares = domain::spreadDiscount(subtotals, amount);
    // Relies on one share per line, in the order of the lines.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        lines_[i].setDiscount(lines_[i].discount() + shares[i]);
        refreshSubtotal(lines_[i]);
    }
}

double Cart::discountTotal() const
{
    double sum = 0;
    for (const domain::SaleLine &line : lines_)
        sum += line.discount();
    return sum;
}

double Cart::total() const
{
    double sum = 0;
    for (const domain::SaleLine &line : lines_)
        sum += line.subtotal;
    return sum;
}

} // namespace tilva::ui
