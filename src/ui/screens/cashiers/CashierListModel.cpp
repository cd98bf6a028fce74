/*
 * Holds the cashier records for the view and keeps it informed of each change. Every change runs
 * between the matching begin and end calls of the base class, or ends in dataChanged, so views
 * never see rows that the vector does not have. Records are found by id through a linear search,
 * and an unknown id leaves the list untouched.
 */
#include "ui/screens/cashiers/CashierListModel.h"

#include "ui/screens/cashiers/CashierRules.h"

#include <utility>

namespace tilva::ui {

CashierListModel::CashierListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void CashierListModel::setCashiers(std::vector<domain::Cashier> cashiers)
{
    beginResetModel();
    cashiers_ = std::move(cashiers);
    endResetModel();
}

// Does not look for an existing record with the same id; the caller passes a new one.
void CashierListModel::prepend(const domain::Cashier &cashier)
{
    beginInsertRows({}, 0, 0);
    cashiers_.insert(cashiers_.begin(), cashier);
    endInsertRows();
}

void CashierListModel::replace(const domain::Cashier &cashier)
{
    const int row = rowOf(cashier.id);
    if (row < 0)
        return;
    cashiers_[static_cast<std::size_t>(row)] = cashier;
    // Sent without a list of roles, which tells views that any role of the row may have changed.
    emit dataChanged(index(row), index(row));
}

void CashierListModel::removeId(const std::string &id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    cashiers_.erase(cashiers_.begin() + row);
    endRemoveRows();
}

// The pointer goes into the vector and is valid only until the next change of the list. A row out
// of range gives null.
const domain::Cashier *CashierListModel::cashierAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &cashiers_[static_cast<std::size_t>(row)];
}

int CashierListModel::rowOf(const std::string &id) const
{
    for (std::size_t i = 0; i < cashiers_.size(); ++i) {
        if (cashiers_[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

int CashierListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(cashiers_.size());
}

// An invalid index or a role not listed gives an empty QVariant. A missing name reads as an empty
// string.
QVariant CashierListModel::data(const QModelIndex &index, int role) const
{
    const domain::Cashier *c = index.isValid() ? cashierAt(index.row()) : nullptr;
    if (!c)
        return {};
    const domain::Permissions p = c->permissionsOrNone();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(c->username.valueOr(std::string()));
    case CashierIdRole:
        return QString::fromStdString(c->id);
    case CanManageProductsRole:
        return p.canManageProducts;
    case CanEditPricesRole:
        return p.canEditPrices;
    case CanDeleteSalesRole:
        return p.canDeleteSales;
    case FinancialRole:
        return hasFinancialRights(p);
    default:
        return {};
    }
}

} // namespace tilva::ui
