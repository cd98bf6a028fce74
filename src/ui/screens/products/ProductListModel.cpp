/*
 * Turns a catalogue and a search text into list rows and answers the views' questions about them.
 * rows_ holds catalogue row numbers, so a list row goes through catalogueRow before it reaches a
 * name, a category or a picture key. The catalogue and the search are both kept, so either can
 * change alone and refilter can rebuild rows_ from the two.
 */
#include "ui/screens/products/ProductListModel.h"

#include "ui/frame/DisplayText.h"
#include "ui/screens/products/ProductFigures.h"

#include <cmath>
#include <utility>

namespace tilva::ui {

ProductListModel::ProductListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void ProductListModel::setCatalogue(CataloguePtr catalogue)
{
    catalogue_ = std::move(catalogue);
    refilter();
}

void ProductListModel::setSearch(const QString &search)
{
    if (search == search_)
        return;
    search_ = search;
    refilter();
}

// The reset makes views drop their selection and indexes; a row number taken before it may name
// another product afterwards.
void ProductListModel::refilter()
{
    beginResetModel();
    rows_ = catalogue_ ? catalogue_->filter(search_) : std::vector<int>();
    endResetModel();
}

// Null without a catalogue or for a row outside the list. The catalogue owns the product, so the
// pointer must not be kept past the next setCatalogue.
const domain::Product *ProductListModel::productAt(int row) const
{
    if (!catalogue_ || row < 0 || row >= rowCount())
        return nullptr;
    return &catalogue_->at(catalogueRow(row));
}

int ProductListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProductListModel::data(const QModelIndex &index, int role) const
{
    const domain::Product *p = index.isValid() ? productAt(index.row()) : nullptr;
    if (!p)
        return {};
    // With rows_ holding 4 and 9, list row 1 reads catalogue row 9.
    const int row = catalogueRow(index.row());
    // A missing stock counts as 0 here, hence as out of stock, while StockTextRole gives an empty
    // text for it.
    const double stock = p->stock().valueOr(0.0);
    switch (role) {
    case Qt::DisplayRole:
        return catalogue_->name(row);
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1, %2, stock %3")
                   .arg(catalogue_->name(row), moneyText(p->price().valueOr(0.0)),
                        numberText(stock))
               + (stock < 0 ? QStringLiteral(", %1").arg(QString::fromUtf8(kNegativeStockWarning))
                            : QString());
    case ProductIdRole:
        return QString::fromStdString(p->id());
    case CategoryRole:
        return catalogue_->category(row);
    case PriceTextRole:
        return moneyText(p->price().valueOr(0.0));
    case CostTextRole:
        return moneyText(p->cost().valueOr(0.0));
    case MarginTextRole:
        // A price of 800 and a cost of 1000 give 200; the lost sign is told by LossRole.
        return moneyText(std::abs(p->price().valueOr(0.0) - p->cost().valueOr(0.0)));
    case LossRole:
        return p->cost().valueOr(0.0) > p->price().valueOr(0.0);
    case StockTextRole:
        return p->stock().hasValue() ? numberText(stock) : QString();
    case LowStockRole:
        return isLowOnProductsScreen(*p);
    case OutOfStockRole:
        return stock <= 0;
    case NegativeStockRole:
        return stock < 0;
    case Qt::ToolTipRole:
        return stock < 0 ? QVariant(QString::fromUtf8(kNegativeStockWarning)) : QVariant();
    case HasImageRole:
        return catalogue_->imageKey(row) != 0;
    case ImageKeyRole:
        return QVariant::fromValue<qulonglong>(catalogue_->imageKey(row));
    case CatalogueRowRole:
        return row;
    default:
        return {};
    }
}

} // namespace tilva::ui
