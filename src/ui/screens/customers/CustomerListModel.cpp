/*
 * Narrows a list of customer accounts by search text and debt, and lays accounts out as a
 * five-column table for a view. The model knows nothing of the search: the caller filters first
 * and hands the kept accounts to setAccounts(). Cell texts are worked out from the stored account
 * whenever the view asks, so pointers from accountAt() hold only until the next setAccounts().
 */
#include "ui/screens/customers/CustomerListModel.h"

#include "common/Format.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Palette.h"

#include <QBrush>

namespace tilva::ui {

namespace {

// Both badges can apply at once and are then joined by " · ". An empty result means neither does,
// which data() relies on for the colour and the dash. A balance equal to the limit gets no badge.
QString badgesOf(const domain::CustomerAccount &account)
{
    QStringList badges;
    if (account.duplicatePhone)
        badges << QStringLiteral("Doublon possible");
    // Two tills that sold on credit before syncing can pass a ceiling together.
    if (account.balance > account.customer.creditLimit())
        badges << QStringLiteral("Plafond dépassé");
    return badges.join(QStringLiteral(" · "));
}

} // namespace

std::vector<domain::CustomerAccount>
filterCustomers(const std::vector<domain::CustomerAccount> &accounts, const QString &search,
                bool debtorsOnly)
{
    const QString wanted = search.trimmed();
    // The search and the stored phones go through the same phoneKey(), so they are compared in one
    // form.
    const QString digits = QString::fromStdString(domain::phoneKey(wanted.toStdString()));
    std::vector<domain::CustomerAccount> kept;
    for (const domain::CustomerAccount &account : accounts) {
        // Only a balance above 0 is a debt: 5 stays, 0 and -5 are dropped.
        if (debtorsOnly && account.balance <= 0)
            continue;
        const auto &c = account.customer.fields();
        const QString phone = QString::fromStdString(domain::phoneKey(c.phone.valueOr("")));
        // An empty key is contained in every phone, so without the isEmpty() test a search whose
        // key is empty would keep everybody.
        if (!wanted.isEmpty()
            && !QString::fromStdString(c.name).contains(wanted, Qt::CaseInsensitive)
            && (digits.isEmpty() || !phone.contains(digits)))
            continue;
        kept.push_back(account);
    }
    return kept;
}

void CustomerListModel::setAccounts(std::vector<domain::CustomerAccount> accounts)
{
    beginResetModel();
    accounts_ = std::move(accounts);
    endResetModel();
}

const domain::CustomerAccount *CustomerListModel::accountAt(int row) const
{
    // An invalid index has row -1, so this test also covers data() when it is asked about no cell.
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &accounts_[static_cast<std::size_t>(row)];
}

int CustomerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(accounts_.size());
}

int CustomerListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant CustomerListModel::data(const QModelIndex &index, int role) const
{
    const domain::CustomerAccount *account = accountAt(index.row());
    if (!account)
        return {};
    const auto &c = account->customer.fields();
    // Comes before the role test below, which would turn the colour request away.
    if (role == Qt::ForegroundRole && index.column() == 0 && !badgesOf(*account).isEmpty())
        return QBrush(palette::amber600);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case 0: {
        const QString badges = badgesOf(*account);
        const QString name = QString::fromStdString(c.name);
        return badges.isEmpty() ? name : name + QStringLiteral(" — ") + badges;
    }
    case 1:
        return QString::fromStdString(c.phone.valueOr(std::string()));
    case 2:
        return QString::fromStdString(domain::balanceText(account->balance));
    case 3:
        return moneyText(c.creditLimit);
    case 4:
        return account->lastPayment
                   ? QString::fromStdString(common::formatDateShort(*account->lastPayment))
                   : QString();
    }
    return {};
}

QVariant CustomerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const kHeaders[]
        = {"Nom", "Téléphone", "Solde", "Plafond", "Dernier paiement"};
    // The 5 goes with columnCount(), the header texts and the cases of data(): a new column
    // changes all four.
    if (section < 0 || section >= 5)
        return {};
    return QString::fromUtf8(kHeaders[section]);
}

} // namespace tilva::ui
