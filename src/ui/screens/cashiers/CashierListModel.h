#pragma once

#include "domain/Cashier.h"

#include <QAbstractListModel>

#include <vector>

namespace tilva::ui {

// The cashiers of the business as the screen lists them, newest first.
class CashierListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        CashierIdRole = Qt::UserRole + 1,
        CanManageProductsRole,
        CanEditPricesRole,
        CanDeleteSalesRole,
        // Any of the four financial rights.
        FinancialRole,
    };

    explicit CashierListModel(QObject *parent = nullptr);

    void setCashiers(std::vector<domain::Cashier> cashiers);
    const std::vector<domain::Cashier> &cashiers() const { return cashiers_; }
    void prepend(const domain::Cashier &cashier);
    // The record that takes the place of the one with the same id.
    void replace(const domain::Cashier &cashier);
    void removeId(const std::string &id);

    const domain::Cashier *cashierAt(int row) const;
    int rowOf(const std::string &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<domain::Cashier> cashiers_;
};

} // namespace tilva::ui
