#pragma once

#include "common/Time.h"
#include "domain/Sale.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::domain {

// A sale of a list too long to hold, named by its row's key; the number of its lines comes
// with it, so a list can be laid out before its sales are read.
struct SaleKey
{
    std::int64_t key = 0;
    int lines = 0;
};

struct KeyedSale
{
    std::int64_t key = 0;
    Sale sale;
};

// The count and the sum of the totals of a list of sales.
struct SaleSummary
{
    std::int64_t count = 0;
    double total = 0;
};

// Whether a sale belongs to a filtered list, by its id and the product names of its lines
// (views that last for the call only).
using SaleMatcher
    = std::function<bool(std::string_view id, const std::vector<std::string_view> &productNames)>;

// Where sales are kept. A sale is written once and never changed nor deleted afterwards (a
// correction is a record of its own). Every list belongs to one business and leaves out deleted
// sales, except findChanges. A failed read or write is logged once and throws: a failed read never
// reads as an empty list, no sale, or 0.
class SaleRepository
{
public:
    // Where a sale stands after its commit reported an error, once the file is settled.
    enum class CommitOutcome {
        // Not in the database, now or when it is next opened: the recording failed.
        Absent,
        // In the database and made durable.
        Stored,
        // In the database, but the disk still refuses to make it durable.
        StoredDiskFailing,
    };

    SaleRepository() = default;
    SaleRepository(const SaleRepository &) = delete;
    SaleRepository &operator=(const SaleRepository &) = delete;
    virtual ~SaleRepository() = default;

    // Newest first.
    virtual std::vector<Sale> findAll(const std::string &businessId) = 0;
    // Sales whose updatedAt is later than `since`, deleted ones included, oldest change first.
    virtual std::vector<Sale> findChanges(common::Instant since, const std::string &businessId) = 0;
    // Stores a sale received from elsewhere with its own updatedAt; a sale of that id already
    // held is left as it was first stored. Answers the sale given.
    virtual Sale upsert(const Sale &sale) = 0;
    virtual std::optional<Sale> findById(const std::string &id) = 0;
    // The business's earliest sale paid with that Mobile Money reference, compared without
    // regard to case; none when no sale has it.
    virtual std::optional<Sale> findByMobileMoneyReference(const std::string &reference,
                                                           const std::string &businessId)
        = 0;
    // Inserts a sale made here; updated_at is the time of the save. Throws when a sale of that
    // id is already held. Answers the sale given, unchanged.
    virtual Sale save(const Sale &sale) = 0;
    // After a commit that wrote this sale reported an error: the log may still hold the sale,
    // unseen by this process yet restored when the file is next opened. Settles the file so
    // that what it answers is what every later reading of the database will find. Never
    // throws.
    virtual CommitOutcome settleFailedCommit(const std::string &id) = 0;
    // Newest first.
    virtual std::vector<Sale> findByPaymentMethod(const std::string &method,
                                                  const std::string &businessId)
        = 0;
    virtual std::int64_t count(const std::string &businessId) = 0;
    // Sales created from start to end, both ends included, newest first.
    virtual std::vector<Sale> findByDateRange(common::Instant start, common::Instant end,
                                              const std::string &businessId)
        = 0;
    // As findByDateRange, each sale holding only what the figures read (id, creation time,
    // total, lines); a row findByDateRange leaves out is left out here too.
    virtual std::vector<Sale> findByDateRangeForFigures(common::Instant start, common::Instant end,
                                                        const std::string &businessId)
        = 0;
    // Newest first.
    virtual std::vector<Sale> findByCashier(const std::string &cashierId,
                                            const std::string &businessId)
        = 0;
    // The sum of the totals, over the sales created from start to end when both are given
    // (otherwise over all of them); 0 when there are none.
    virtual double getTotalRevenue(const std::string &businessId,
                                   std::optional<common::Instant> start,
                                   std::optional<common::Instant> end)
        = 0;
    // The number of sales, with the same optional range.
    virtual std::int64_t getCount(const std::string &businessId,
                                  std::optional<common::Instant> start,
                                  std::optional<common::Instant> end)
        = 0;

    // Long lists, read a window at a time: the sales created from start to end when both are
    // given, otherwise all of them; newest first, the later key first between equal times.
    virtual SaleSummary summarize(const std::string &businessId,
                                  std::optional<common::Instant> start,
                                  std::optional<common::Instant> end)
        = 0;
    virtual std::vector<KeyedSale> findFirst(const std::string &businessId,
                                             std::optional<common::Instant> start,
                                             std::optional<common::Instant> end, int limit)
        = 0;
    // Every key in order; with a matcher only the sales it accepts; and the summary of the
    // sales keyed, summed as they are read. A row the lists cannot read is left out of both,
    // as every list leaves it out. A sale numbered by its till is also offered to the matcher
    // with its number in place of its id. A hint, when given, is ASCII text that every sale the
    // matcher accepts holds, letters in any case, in its lines or its id, unless a line holds a
    // character that lower-cases into ASCII (the Kelvin sign, the capital I with a dot):
    // the other sales may be left unread. `expected`, the number of keys the caller foresees,
    // only makes room for them at once.
    virtual std::vector<SaleKey>
    findKeys(const std::string &businessId, std::optional<common::Instant> start,
             std::optional<common::Instant> end, const SaleMatcher &matcher = {},
             SaleSummary *matched = nullptr, std::string_view hint = {}, std::size_t expected = 0)
        = 0;
    // The live sales of these keys, in the order given; a key without one is left out.
    virtual std::vector<KeyedSale> findByKeys(const std::vector<std::int64_t> &keys) = 0;
};

} // namespace tilva::domain
