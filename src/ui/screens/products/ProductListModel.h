#pragma once

#include "ui/screens/products/ProductCatalogue.h"

#include <QAbstractListModel>

#include <vector>

namespace tilva::ui {

// The visible products of a catalogue: the rows that the search leaves, in the catalogue's
// order. Both product screens draw it with their own delegate.
class ProductListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        ProductIdRole = Qt::UserRole + 1,
        CategoryRole,
        PriceTextRole,
        CostTextRole,
        // The absolute difference of price and cost.
        MarginTextRole,
        // The cost is above the price: the margin is a loss.
        LossRole,
        StockTextRole,
        // Stock of 10 or less.
        LowStockRole,
        // Stock of 0 or less.
        OutOfStockRole,
        HasImageRole,
        // The picture's key for the picture cache (0: none).
        ImageKeyRole,
        // The row in the catalogue.
        CatalogueRowRole,
        // Stock below 0, left by tills that sold the same units: the cards ask for a count.
        NegativeStockRole,
    };

    explicit ProductListModel(QObject *parent = nullptr);

    // A new catalogue, filtered by the current search.
    void setCatalogue(CataloguePtr catalogue);
    const CataloguePtr &catalogue() const { return catalogue_; }
    void setSearch(const QString &search);
    const QString &search() const { return search_; }

    const domain::Product *productAt(int row) const;
    int catalogueRow(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    bool hasImageAt(int row) const { return catalogue_->imageKey(catalogueRow(row)) != 0; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void refilter();

    CataloguePtr catalogue_;
    QString search_;
    std::vector<int> rows_;
};

} // namespace tilva::ui
