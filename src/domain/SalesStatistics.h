#pragma once

#include "common/Time.h"
#include "domain/ProductRepository.h"
#include "domain/RefundRepository.h"
#include "domain/SaleRepository.h"
#include "domain/SalesFigures.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

// The figures that the home screen and the history show, read from the shared repositories
// and worked out by the rules of SalesFigures. A line whose product is no longer live counts
// with cost 0 (its whole revenue is profit), and a line without a unit price is valued at the
// product's current price.
class SalesStatistics
{
public:
    // Without a refund repository the figures count sales alone.
    SalesStatistics(std::shared_ptr<ProductRepository> products,
                    std::shared_ptr<SaleRepository> sales,
                    std::shared_ptr<RefundRepository> refunds = nullptr);

    // Over the sales created from start to end, both included. Never throws: any failure is
    // logged ("Erreur calcul statistiques:") and gives three zeros.
    PeriodStats calculateStatsForPeriod(common::Instant start, common::Instant end,
                                        const std::string &businessId);
    // Today's figures (local midnight to now), as the home screen shows them.
    PeriodStats today(const std::string &businessId, common::Instant now);
    // Today (local midnight to now) and the last seven days (now − 604 800 000 ms to now).
    DayWeekStats calculateStats(const std::string &businessId);
    DayWeekStats calculateStats(const std::string &businessId, common::Instant now);

    // The count and revenue of the sales created from start to end when both are given,
    // otherwise of all of them, summed by the database, less the refunds made in the same
    // range; a failed read raises.
    SaleSummary summarize(const std::string &businessId, std::optional<common::Instant> start,
                          std::optional<common::Instant> end);

    // What the refunds made from start to end (when both are given, otherwise ever) gave back;
    // throws when the read fails.
    double refunded(const std::string &businessId, std::optional<common::Instant> start,
                    std::optional<common::Instant> end);

private:
    std::shared_ptr<ProductRepository> products_;
    std::shared_ptr<SaleRepository> sales_;
    std::shared_ptr<RefundRepository> refunds_;

    std::vector<Refund> refundsIn(const std::string &businessId, common::Instant start,
                                  common::Instant end) const;
};

} // namespace tilva::domain
