#pragma once

#include "domain/SaleLine.h"

#include <QAbstractListModel>

#include <vector>

namespace tilva::ui {

class Cart;

// The cart's lines for its list view. It keeps its own copy, so that after each change of the
// cart it can tell the view exactly which line came, went or changed.
class CartModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        ProductIdRole = Qt::UserRole + 1,
        QuantityTextRole,
        // "{unit price} × {quantity}"
        UnitLineRole,
        SubtotalTextRole,
        // "Prix actuel: {price}" when the catalogue's price differs from the line's held one.
        CurrentPriceRole,
    };

    explicit CartModel(QObject *parent = nullptr);

    // Brings the model to the cart's lines; a cart changes by at most one line at a time, and
    // anything else is a reset.
    void sync(const Cart &cart);

    const domain::SaleLine *lineAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void syncLines(const Cart &cart);

    std::vector<domain::SaleLine> lines_;
    std::vector<QString> currentPrices_;
};

} // namespace tilva::ui
