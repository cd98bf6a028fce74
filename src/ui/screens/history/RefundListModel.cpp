/*
 * Serves the history's refunds to a view as a flat, read-only list and tells whether a card
 * answers a search. setCards replaces the whole list; data then builds a card's text on request
 * from the refund held. cardMatches stands apart from the model and filters nothing by itself.
 */
#include "ui/screens/history/RefundListModel.h"

#include "common/Format.h"
#include "common/Utf8.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Palette.h"

#include <QColor>

namespace tilva::ui {

RefundListModel::RefundListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void RefundListModel::setCards(std::vector<RefundCard> cards)
{
    // The swap must stay between these two calls: views drop their indexes and read the row count
    // anew.
    beginResetModel();
    cards_ = std::move(cards);
    endResetModel();
}

int RefundListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a card, and cards have no children.
    return parent.isValid() ? 0 : static_cast<int>(cards_.size());
}

QVariant RefundListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const RefundCard &card = cards_[static_cast<std::size_t>(index.row())];
    const domain::Refund &refund = card.refund;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        // A refund numbered 12 reads "Avoir N° 12 · date · -amount", a void "Annulation N° 12 …".
        // The minus sign is added here, as text.
        QString text
            = (refund.isVoid() ? QStringLiteral("Annulation N° ") : QStringLiteral("Avoir N° "))
              + QString::fromStdString(refund.number()) + QStringLiteral(" · ")
              + QString::fromStdString(common::formatDate(refund.createdAt()))
              + QStringLiteral(" · -") + moneyText(refund.total());
        if (!card.saleNumber.empty())
            text += QStringLiteral("\nVente d'origine: N° ")
                    + QString::fromStdString(card.saleNumber);
        return text;
    }
    case Qt::ForegroundRole:
        return QColor(palette::red500);
    case SaleIdRole:
        return QString::fromStdString(refund.saleId());
    default:
        return {};
    }
}

bool cardMatches(const RefundCard &card, const std::string &text)
{
    // An empty text matches before any card field is looked at.
    if (text.empty())
        return true;
    // Both sides are lowered, so "AB" finds "xab1"; a match anywhere in either number is enough.
    const std::string wanted = common::asciiLower(text);
    return common::asciiLower(card.refund.number()).find(wanted) != std::string::npos
           || common::asciiLower(card.saleNumber).find(wanted) != std::string::npos;
}

} // namespace tilva::ui
