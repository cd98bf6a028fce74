#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

namespace tilva::ui {

// The rows of a reception, a count or a product's history as texts under a header: the
// screen's tables show them through it.
class StockRowsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit StockRowsModel(QStringList header, QObject *parent = nullptr);

    void setRows(std::vector<QStringList> rows);
    const std::vector<QStringList> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList header_;
    std::vector<QStringList> rows_;
};

} // namespace tilva::ui
