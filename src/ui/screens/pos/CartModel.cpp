/*
 * Compares the cart's lines with the model's own copy and reports the smallest change it
 * recognises, falling back to a reset. sync() brings the lines up to date first and then works out
 * the price notes from them, so that notes and lines share their row numbers. data() answers from
 * these two copies and never reads the cart, so a change of the cart shows only after the next
 * sync().
 */
#include "ui/screens/pos/CartModel.h"

#include "ui/frame/DisplayText.h"
#include "ui/screens/pos/Cart.h"

#include <algorithm>

namespace tilva::ui {

CartModel::CartModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void CartModel::sync(const Cart &cart)
{
    syncLines(cart);
    // Built for all lines and compared as a whole, since a newly loaded catalogue can change the
    // notes while the lines stay equal. An empty text means no note.
    std::vector<QString> prices;
    for (const domain::SaleLine &line : lines_) {
        const std::optional<double> price = cart.currentPriceOf(line);
        prices.push_back(price ? QStringLiteral("Prix actuel: ") + moneyText(*price) : QString());
    }
    if (prices != currentPrices_) {
        currentPrices_ = std::move(prices);
        if (!lines_.empty())
            emit dataChanged(index(0), index(rowCount() - 1));
    }
}

void CartModel::syncLines(const Cart &cart)
{
    const std::vector<domain::SaleLine> &next = cart.lines();
    const std::size_t common = std::min(lines_.size(), next.size());
    std::size_t first = 0;
    // Finds the first row that differs; if one list is the start of the other, that is the length
    // of the shorter.
    while (first < common && lines_[first] == next[first])
        ++first;
    const int row = static_cast<int>(first);

    if (next.size() == lines_.size()) {
        // Equal lists stop here, which also keeps the ranges below from starting past the end.
        if (first == next.size())
            return;
        // One line changed in place (its quantity).
        const bool onlyOne
            = std::equal(lines_.begin() + row + 1, lines_.end(), next.begin() + row + 1);
        if (onlyOne) {
            lines_[first] = next[first];
            emit dataChanged(index(row), index(row));
            return;
        }
    } else if (next.size() == lines_.size() + 1
               && std::equal(lines_.begin() + row, lines_.end(), next.begin() + row + 1)) {
        // The rest must match shifted by one: from A, B to A, B, C the first difference is row 2
        // and both remainders are empty. The view has to be told before the copy changes.
        beginInsertRows({}, row, row);
        lines_.insert(lines_.begin() + row, next[first]);
        endInsertRows();
        return;
    } else if (next.size() + 1 == lines_.size()
               && std::equal(next.begin() + row, next.end(), lines_.begin() + row + 1)) {
        // From A, B, C to A, C the first difference is row 1, and C matches C one row further on,
        // so row 1 goes.
        beginRemoveRows({}, row, row);
        lines_.erase(lines_.begin() + row);
        endRemoveRows();
        return;
    }
    // Several differences at once: the view starts afresh and loses its current row.
    beginResetModel();
    lines_ = next;
    endResetModel();
}

const domain::SaleLine *CartModel::lineAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    // Points into the model's copy, so it is good only until the next sync().
    return &lines_[static_cast<std::size_t>(row)];
}

int CartModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant CartModel::data(const QModelIndex &index, int role) const
{
    const domain::SaleLine *line = index.isValid() ? lineAt(index.row()) : nullptr;
    if (!line)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(line->productName);
    case Qt::AccessibleTextRole:
        // One arg() call with all three texts, so that a "%2" inside a product name is not taken
        // for a placeholder.
        return QStringLiteral("%1, quantité %2, %3")
            .arg(QString::fromStdString(line->productName), numberText(line->quantity),
                 moneyText(line->subtotal));
    case ProductIdRole:
        return QString::fromStdString(line->productId);
    case QuantityTextRole:
        return numberText(line->quantity);
    case UnitLineRole:
        return QStringLiteral("%1 × %2").arg(moneyText(line->unitPrice),
                                             numberText(line->quantity));
    case SubtotalTextRole:
        return moneyText(line->subtotal);
    case CurrentPriceRole:
        // While syncLines() announces a new row, the notes can still be one short.
        return static_cast<std::size_t>(index.row()) < currentPrices_.size()
                   ? currentPrices_[static_cast<std::size_t>(index.row())]
                   : QString();
    default:
        return {};
    }
}

} // namespace tilva::ui
