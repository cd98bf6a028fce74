#pragma once

#include "domain/Refund.h"
#include "domain/RefundableSale.h"
#include "domain/Sale.h"
#include "domain/SaleRepository.h"

#include <QAbstractListModel>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tilva::ui {

// The history's list of sales, which may run to a million: the model holds the keys of the
// visible sales in order (16 bytes each) and reads the sales themselves a page at a time, as
// the view paints them, keeping only the pages seen last. Until the keys are known it holds the
// first sales, read ahead so that the list shows at once.
class SaleListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    // Pages kept once read; the oldest seen goes first.
    static constexpr std::size_t kKeptPages = 40;

    explicit SaleListModel(std::shared_ptr<domain::SaleRepository> sales, QObject *parent = nullptr,
                           int pageSize = kPageSize, std::size_t keptPages = kKeptPages);

    int pageSize() const { return pageSize_; }

    // A new list known by its first sales only; its keys follow with setKeys().
    void setFirst(std::vector<domain::KeyedSale> first);
    // The whole list, with the sales already read of its start (matched by key).
    void setKeys(std::vector<domain::SaleKey> keys, std::vector<domain::KeyedSale> head);
    void clear();

    bool keysKnown() const { return keysKnown_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The sale of a row, or none while its page is being read (the read is then started).
    const domain::Sale *saleAt(int row) const;
    // The number of lines of a row's sale, known before the sale is read.
    int linesAt(int row) const;
    // The business's refunds, few beside its sales, from which each card's badge is derived.
    void setRefunds(const std::vector<domain::Refund> &refunds);
    // "Annulée", "Remboursée", … for a row whose sale is read; none otherwise.
    domain::RefundBadge badgeAt(int row) const;

    // How many pages are held, for the tests of the memory bound.
    std::size_t keptPages() const { return pages_.size(); }

signals:
    // A page read in the background has arrived.
    void pageLoaded();

private:
    using Page = std::vector<std::optional<domain::Sale>>;

    void request(int page);
    void store(int page, std::vector<domain::KeyedSale> found);
    void storeHead(std::vector<domain::KeyedSale> head);
    void touch(int page);

    std::shared_ptr<domain::SaleRepository> sales_;
    int pageSize_;
    std::size_t keptPages_;
    bool keysKnown_ = false;
    std::vector<domain::KeyedSale> first_;
    std::vector<domain::SaleKey> keys_;
    std::map<int, Page> pages_;
    std::list<int> recent_;
    std::map<int, bool> requested_;
    quint64 generation_ = 0;
    std::unordered_map<std::string, std::vector<domain::Refund>> refunds_;
};

} // namespace tilva::ui
