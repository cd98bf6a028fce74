/*
 * Serves a long list of sales to a view in two stages: first the few sales given to setFirst(),
 * then the full run of keys from setKeys(), with the sales fetched page by page. Asking saleAt()
 * for a row whose page is absent starts a background read and returns null; when the read arrives,
 * store() files it and dataChanged makes the view ask again. recent_ orders the held pages by last
 * use, so that store() can drop the oldest. generation_ goes up with each new list, and a reply
 * started under an earlier number is ignored.
 */
#include "ui/screens/history/SaleListModel.h"

#include "common/Format.h"
#include "ui/frame/Background.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace tilva::ui {

// Both sizes are held to at least 1: rows are divided by the page size, and the page just stored
// must survive the trimming in store().
SaleListModel::SaleListModel(std::shared_ptr<domain::SaleRepository> sales, QObject *parent,
                             int pageSize, std::size_t keptPages)
    : QAbstractListModel(parent)
    , sales_(std::move(sales))
    , pageSize_(std::max(1, pageSize))
    , keptPages_(std::max<std::size_t>(1, keptPages))
{}

// Refunds are kept, as they are matched by sale id and do not depend on the list. Pointers from
// saleAt() end here.
void SaleListModel::setFirst(std::vector<domain::KeyedSale> first)
{
    beginResetModel();
    ++generation_;
    keysKnown_ = false;
    first_ = std::move(first);
    keys_.clear();
    keys_.shrink_to_fit();
    pages_.clear();
    recent_.clear();
    requested_.clear();
    endResetModel();
}

// With 20 sales shown and 1000 keys that begin with the same 20, rows 20 to 999 are inserted and
// the rest stays put. If the start differs, or nothing was shown, the model resets.
void SaleListModel::setKeys(std::vector<domain::SaleKey> keys, std::vector<domain::KeyedSale> head)
{
    // The rows already shown stay in place when the keys begin with them: the view then only
    // grows, instead of being rebuilt under the user's eyes.
    const bool extends = !keysKnown_ && first_.size() <= keys.size()
                         && std::equal(first_.begin(), first_.end(), keys.begin(),
                                       [](const domain::KeyedSale &s, const domain::SaleKey &k) {
                                           return s.key == k.key;
                                       });
    // Read before first_ may be moved into head just below.
    const int shown = static_cast<int>(first_.size());
    // The sales already on screen then fill the first pages and need no second read.
    if (head.empty() && extends)
        head = std::move(first_);
    if (extends && shown > 0) {
        ++generation_;
        const int total = static_cast<int>(keys.size());
        // Qt wants a non-empty range here; when the keys add no rows, nothing is announced.
        if (total > shown)
            beginInsertRows(QModelIndex(), shown, total - 1);
        keys_ = std::move(keys);
        keysKnown_ = true;
        first_.clear();
        pages_.clear();
        recent_.clear();
        requested_.clear();
        // After keys_ is set, since store() places each sale by its key.
        storeHead(std::move(head));
        if (total > shown)
            endInsertRows();
        return;
    }
    beginResetModel();
    ++generation_;
    keys_ = std::move(keys);
    keysKnown_ = true;
    first_.clear();
    pages_.clear();
    recent_.clear();
    requested_.clear();
    storeHead(std::move(head));
    endResetModel();
}

// With pages of 50 and 120 keys, a head of 70 fills page 0 and leaves page 1 to be read on demand,
// while a head of 120 also fills page 2, whose 20 rows are all it has.
void SaleListModel::storeHead(std::vector<domain::KeyedSale> head)
{
    // Only whole pages: a page held in part would keep its other rows empty for good.
    for (std::size_t from = 0; from < head.size(); from += pageSize_) {
        const std::size_t to = std::min(head.size(), from + pageSize_);
        if (to - from
            < std::min(keys_.size() - std::min(keys_.size(), from), std::size_t(pageSize_)))
            break;
        store(static_cast<int>(from / pageSize_),
              std::vector<domain::KeyedSale>(
                  std::make_move_iterator(head.begin() + std::ptrdiff_t(from)),
                  std::make_move_iterator(head.begin() + std::ptrdiff_t(to))));
    }
}

void SaleListModel::setRefunds(const std::vector<domain::Refund> &refunds)
{
    refunds_.clear();
    for (const domain::Refund &refund : refunds)
        refunds_[refund.saleId()].push_back(refund);
    // Any card's badge may have changed, so all rows are repainted; an empty list has no valid
    // index to name.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

// Works from saleAt(), so it can start a read as well; the badge appears once the page has
// arrived.
domain::RefundBadge SaleListModel::badgeAt(int row) const
{
    const domain::Sale *sale = saleAt(row);
    if (!sale)
        return domain::RefundBadge::None;
    const auto found = refunds_.find(sale->id());
    if (found == refunds_.end())
        return domain::RefundBadge::None;
    return domain::RefundableSale(*sale, found->second).badge();
}

void SaleListModel::clear()
{
    // Leaves the model with its keys known and no rows, which differs from waiting for keys.
    setKeys({}, {});
}

int SaleListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return static_cast<int>(keysKnown_ ? keys_.size() : first_.size());
}

QVariant SaleListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const domain::Sale *sale = saleAt(index.row());
        if (!sale)
            return QString();
        return QStringLiteral("#") + QString::fromStdString(common::formatReference(sale->id()));
    }
    return {};
}

// The pointer leads into the model's own storage and holds until a page is dropped or the list
// changes, so use it at once. With pages of 50, row 120 is cell 20 of page 2. An empty cell in a
// held page also gives null, but starts no new read.
const domain::Sale *SaleListModel::saleAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    if (!keysKnown_)
        return &first_[static_cast<std::size_t>(row)].sale;
    const int page = row / pageSize_;
    // Reading is const for the view, yet it has to record page use and start reads.
    auto *self = const_cast<SaleListModel *>(this);
    const auto it = pages_.find(page);
    if (it == pages_.end()) {
        self->request(page);
        return nullptr;
    }
    self->touch(page);
    const auto &slot = it->second[static_cast<std::size_t>(row % pageSize_)];
    return slot ? &*slot : nullptr;
}

// Taken from the keys, so asking for the line count of a far row loads nothing.
int SaleListModel::linesAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    if (!keysKnown_)
        return static_cast<int>(first_[static_cast<std::size_t>(row)].sale.items().size());
    return keys_[static_cast<std::size_t>(row)].lines;
}

void SaleListModel::request(int page)
{
    // A page's rows are asked for again and again while it loads; one read is enough.
    if (requested_.count(page))
        return;
    requested_[page] = true;
    const std::size_t from = std::size_t(page) * pageSize_;
    const std::size_t to = std::min(keys_.size(), from + pageSize_);
    std::vector<std::int64_t> keys;
    keys.reserve(to - from);
    for (std::size_t i = from; i < to; ++i)
        keys.push_back(keys_[i].key);
    const quint64 generation = generation_;
    // The background work holds its own share of the repository and its own keys, and does not
    // touch the model.
    auto sales = sales_;
    Background::run(
        this, [sales, keys] { return sales->findByKeys(keys); },
        [this, page, generation](std::vector<domain::KeyedSale> found) {
            // requested_ is left alone here: it was cleared for the new list and may already hold
            // the same page number for it.
            if (generation != generation_)
                return;
            requested_.erase(page);
            store(page, std::move(found));
            const int first = page * pageSize_;
            const int last = std::min(rowCount(), first + pageSize_) - 1;
            if (last >= first)
                emit dataChanged(index(first), index(last));
            emit pageLoaded();
        },
        [this, page, generation](const QString &) {
            // After a failure the page counts as not requested, so the next saleAt() on it tries
            // again.
            if (generation == generation_)
                requested_.erase(page);
        });
}

// Matches by key, so the order of the sales found does not matter, and one whose key is outside
// the page is dropped.
void SaleListModel::store(int page, std::vector<domain::KeyedSale> found)
{
    const std::size_t from = std::size_t(page) * pageSize_;
    const std::size_t to = std::min(keys_.size(), from + pageSize_);
    std::unordered_map<std::int64_t, std::size_t> place;
    for (std::size_t i = from; i < to; ++i)
        place.emplace(keys_[i].key, i - from);
    // A sale deleted since the keys were read stays an empty card rather than shifting the
    // rows under the view.
    Page cells(to - from);
    for (domain::KeyedSale &sale : found) {
        const auto it = place.find(sale.key);
        if (it != place.end())
            cells[it->second].emplace(std::move(sale.sale));
    }
    pages_[page] = std::move(cells);
    // Puts the new page in front before trimming, so the loop takes others first. With 40 pages
    // allowed, the 41st pushes out the one unused for longest.
    touch(page);
    while (pages_.size() > keptPages_ && !recent_.empty()) {
        pages_.erase(recent_.back());
        recent_.pop_back();
    }
}

// Consecutive rows mostly share a page, so the early return spares the list search. It must be
// called for held pages only, to keep recent_ in step with pages_.
void SaleListModel::touch(int page)
{
    if (!recent_.empty() && recent_.front() == page)
        return;
    recent_.remove(page);
    recent_.push_front(page);
}

} // namespace tilva::ui
