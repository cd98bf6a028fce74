/*
 * Feeds the table from two vectors: rows_ owns the tickets in the order given, and shown_ points
 * at those that match the search, in the same order. Row numbers seen by the view are positions in
 * shown_. Both setters rebuild it within one model reset; a change to rows_ without refilter()
 * would leave its pointers dangling.
 */
#include "ui/screens/pos/HeldTicketsModel.h"

#include "ui/frame/DisplayText.h"
#include "ui/frame/Palette.h"
#include "ui/screens/pos/HeldTicketRules.h"

namespace tilva::ui {

HeldTicketsModel::HeldTicketsModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void HeldTicketsModel::setRows(std::vector<HeldTicketRow> rows, common::Instant now)
{
    beginResetModel();
    rows_ = std::move(rows);
    now_ = now;
    refilter();
    endResetModel();
}

void HeldTicketsModel::setSearch(const QString &query)
{
    beginResetModel();
    query_ = query;
    refilter();
    endResetModel();
}

void HeldTicketsModel::refilter()
{
    shown_.clear();
    for (const HeldTicketRow &row : rows_) {
        if (ticketMatches(row.ticket, query_))
            shown_.push_back(&row);
    }
}

const domain::HeldCart *HeldTicketsModel::ticketAt(int row) const
{
    // Row numbers outside the list, such as the -1 given for no choice, answer null.
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &shown_[static_cast<std::size_t>(row)]->ticket;
}

int HeldTicketsModel::rowCount(const QModelIndex &parent) const
{
    // Cells of a table have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int HeldTicketsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HeldTicketsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HeldTicketRow &row = *shown_[static_cast<std::size_t>(index.row())];
    const domain::HeldCart &ticket = row.ticket;
    // Age is measured against now_, so it stands still between two calls of setRows. A ticket held
    // exactly 7 days is already old and reads "il y a 7 j · Ancien".
    const bool old = isOldTicket(ticket.createdAt, now_);
    if (role == Qt::ForegroundRole && index.column() == Age && old)
        return palette::amber600;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Name:
        return QString::fromStdString(ticket.name);
    case Note:
        return QString::fromStdString(ticket.note);
    case Articles:
        return numberText(ticket.articles());
    case Total:
        return moneyText(ticket.total());
    case Age: {
        const QString age = ticketAgeText(ticket.createdAt, now_);
        return old ? age + QStringLiteral(" · Ancien") : age;
    }
    case User:
        return row.userName;
    default:
        return {};
    }
}

QVariant HeldTicketsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The section number is the index, so the titles have to keep the order of Column.
    static const QString names[]
        = {QStringLiteral("Nom"),   QStringLiteral("Note"),   QStringLiteral("Articles"),
           QStringLiteral("Total"), QStringLiteral("Depuis"), QStringLiteral("Caissier")};
    return section >= 0 && section < ColumnCount ? names[section] : QVariant();
}

} // namespace tilva::ui
