/*
 * Stores refunds in SQLite, each row holding the refund's whole JSON text in `record` beside the
 * columns the queries filter and sort on. The two writes share insertParams(), and the finders go
 * through refundList(), which rebuilds each refund from `record` alone, so the other columns
 * choose rows but never supply a value. Neither write changes a refund already stored: insert()
 * fails on a held id, while upsert() passes over it and still raises the till's refund counter.
 */
#include "storage/RefundRepositoryLocalImpl.h"
#include "storage/FailedCommit.h"

#include "common/Logger.h"
#include "domain/FieldJson.h"
#include "domain/Till.h"
#include "storage/DatabaseService.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"
#include "storage/TillRepositoryLocalImpl.h"

namespace tilva::storage {

using domain::Refund;

namespace {

// Each finder appends its own WHERE and ORDER BY to this text, with a leading space.
constexpr const char *kSelect = "SELECT record FROM refunds";
constexpr const char *kInsert
    = "INSERT INTO refunds (id, business_id, till_id, number, kind, sale_id, total, method, "
      "created_at, updated_at, record) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The values are bound by position, so their order must stay that of the columns in kInsert:
// eleven columns, eleven marks, eleven values. A column added to one has to be added to the others
// at the same place.
DbParams insertParams(const Refund &refund)
{
    const domain::RefundInit &f = refund.fields();
    return {f.id,
            f.businessId,
            f.tillId,
            f.number,
            f.kind,
            f.saleId,
            domain::numberJson(f.total),
            f.method,
            rows::iso(f.createdAt),
            rows::iso(f.updatedAt),
            refund.toJSON().dump()};
}

// A `record` text that does not parse throws here and ends the whole read; rows are not skipped
// one by one as rows::mapRows() does for sales.
std::vector<Refund> refundList(DatabaseService &db, const std::string &sql, const DbParams &params)
{
    std::vector<Refund> refunds;
    for (const DbRow &row : db.query(sql, params)) {
        refunds.push_back(Refund::fromJSON(Json::parse(row["record"].text())));
    }
    return refunds;
}

// Taken by value so that the first refund can be moved out instead of copied; an empty list gives
// nullopt, which the finders return as "not found".
std::optional<Refund> firstOf(std::vector<Refund> refunds)
{
    if (refunds.empty()) {
        return std::nullopt;
    }
    return std::move(refunds.front());
}

} // namespace

void RefundRepositoryLocalImpl::insert(const Refund &refund)
{
    calls::writeOrRaise("Erreur enregistrement remboursement",
                        [&] { database_.ready().execute(kInsert, insertParams(refund)); });
}

void RefundRepositoryLocalImpl::upsert(const Refund &refund)
{
    calls::writeOrRaise("Erreur upsert remboursement", [&] {
        DatabaseService &db = database_.ready();
        // Only a clash on the id is passed over; a row refused for another reason still throws,
        // and the counter below is then not reached.
        db.execute(std::string(kInsert) + " ON CONFLICT (id) DO NOTHING", insertParams(refund));
        // A refund of this till pulled back after a restore of an older backup: its number is
        // never given again.
        if (const std::int64_t n = domain::numberSequence(refund.number()); n > 0) {
            raiseTillCounter(db, refund.fields().tillId, domain::kRefundSequence, n);
        }
    });
}

std::optional<Refund> RefundRepositoryLocalImpl::findById(const std::string &id)
{
    return calls::readOrRaise("Erreur récupération remboursement", [&] {
        return firstOf(refundList(database_.ready(), std::string(kSelect) + " WHERE id = ?", {id}));
    });
}

std::optional<Refund> RefundRepositoryLocalImpl::findByNumber(const std::string &number)
{
    return calls::readOrRaise("Erreur récupération remboursement", [&] {
        // When several refunds carry the number, the order by creation time makes the oldest the
        // one returned.
        return firstOf(refundList(database_.ready(),
                                  std::string(kSelect) + " WHERE number = ? ORDER BY created_at",
                                  {number}));
    });
}

std::vector<Refund> RefundRepositoryLocalImpl::findBySale(const std::string &saleId)
{
    return calls::readOrRaise("Erreur récupération remboursements", [&] {
        return refundList(database_.ready(),
                          std::string(kSelect) + " WHERE sale_id = ? ORDER BY created_at, number",
                          {saleId});
    });
}

std::vector<Refund> RefundRepositoryLocalImpl::findBySales(const std::vector<std::string> &saleIds)
{
    return calls::readOrRaise("Erreur récupération remboursements", [&] {
        // The ids travel as one JSON array in a single parameter, so the statement stays the same
        // for 1 id or 10,000 and meets no limit on bound values. An empty list binds "[]" and
        // matches nothing, and an id given twice does not repeat its refunds, since IN only tests
        // membership.
        Json ids = Json::array();
        for (const std::string &id : saleIds) {
            ids.push_back(id);
        }
        return refundList(database_.ready(),
                          std::string(kSelect)
                              + " WHERE sale_id IN (SELECT value FROM json_each(?)) "
                                "ORDER BY created_at, number",
                          {ids.dump()});
    });
}

std::vector<Refund> RefundRepositoryLocalImpl::findByDateRange(const std::string &businessId,
                                                               std::optional<common::Instant> start,
                                                               std::optional<common::Instant> end)
{
    return calls::readOrRaise("Erreur recherche remboursements par date", [&] {
        // Both ends are inclusive, and one end given alone is ignored: the query below then covers
        // the business's whole history.
        if (start && end) {
            return refundList(database_.ready(),
                              std::string(kSelect)
                                  + " WHERE business_id = ? AND created_at >= ? AND created_at "
                                    "<= ? ORDER BY created_at DESC, number DESC",
                              {businessId, rows::iso(*start), rows::iso(*end)});
        }
        return refundList(database_.ready(),
                          std::string(kSelect)
                              + " WHERE business_id = ? ORDER BY created_at DESC, number DESC",
                          {businessId});
    });
}

std::vector<Refund> RefundRepositoryLocalImpl::findChanges(common::Instant since,
                                                           const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges remboursements", [&] {
        // The comparison is strict, so a refund updated exactly at `since` is left out; the oldest
        // change comes first.
        return refundList(database_.ready(),
                          std::string(kSelect)
                              + " WHERE updated_at > ? AND business_id = ? ORDER BY updated_at",
                          {rows::iso(since), businessId});
    });
}

domain::SaleRepository::CommitOutcome
RefundRepositoryLocalImpl::settleFailedCommit(const std::string &id)
{
    // The qualification is needed: inside the class the bare name finds this member, which hides
    // the shared function.
    return storage::settleFailedCommit(database_, "refunds", id);
}

} // namespace tilva::storage
