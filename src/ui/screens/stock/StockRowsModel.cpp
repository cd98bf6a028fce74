/*
 * Serves rows of ready-made texts to Qt's table views under a fixed header, replacing all the rows
 * at once.
 */
#include "ui/screens/stock/StockRowsModel.h"

namespace tilva::ui {

StockRowsModel::StockRowsModel(QStringList header, QObject *parent)
    : QAbstractTableModel(parent)
    , header_(std::move(header))
{}

void StockRowsModel::setRows(std::vector<QStringList> rows)
{
    // The reset brackets the swap so that attached views drop their old indexes and read the sizes
    // again.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int StockRowsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent has to give 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StockRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(header_.size());
}

QVariant StockRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
        return {};
    const QStringList &row = rows_[static_cast<std::size_t>(index.row())];
    // A row may be shorter than the header; its missing cells read as empty text.
    return index.column() < row.size() ? row[index.column()] : QString();
}

QVariant StockRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= header_.size())
        return {};
    return header_[section];
}

} // namespace tilva::ui
