#pragma once

#include "domain/Refund.h"

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace tilva::ui {

// One refund of the history's list as a card shows it: its number, date and negative amount,
// and the sale it gives back from.
struct RefundCard
{
    domain::Refund refund;
    // "N° {number}" of the sale, or its reference; empty when the sale is not held here.
    std::string saleNumber;
};

// The refunds of the history's period (or of its search), newest first, as cards of their own
// beside the sales: a shop's refunds are few, so they are held whole.
class RefundListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { SaleIdRole = Qt::UserRole + 1 };

    explicit RefundListModel(QObject *parent = nullptr);

    void setCards(std::vector<RefundCard> cards);
    const std::vector<RefundCard> &cards() const { return cards_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<RefundCard> cards_;
};

// Whether a refund card answers the history's search: its number or its sale's number holds
// the text, letters in any case; every card answers an empty text.
bool cardMatches(const RefundCard &card, const std::string &text);

} // namespace tilva::ui
