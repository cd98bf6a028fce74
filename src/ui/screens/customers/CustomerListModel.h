#pragma once

#include "domain/CustomerRepository.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace tilva::ui {

// The customers that match the search (name or phone) and, with "Débiteurs", only those who
// owe something; in the order given.
std::vector<domain::CustomerAccount>
filterCustomers(const std::vector<domain::CustomerAccount> &accounts, const QString &search,
                bool debtorsOnly);

// The customers list: "Nom" (with "Doublon possible" or "Plafond dépassé" after it when so),
// "Téléphone", "Solde", "Plafond", "Dernier paiement".
class CustomerListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setAccounts(std::vector<domain::CustomerAccount> accounts);
    const domain::CustomerAccount *accountAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<domain::CustomerAccount> accounts_;
};

} // namespace tilva::ui
