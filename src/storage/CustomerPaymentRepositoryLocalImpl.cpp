/*
 * Stores customer payments as rows of customer_payments and turns those rows back into domain
 * objects. Writes build a positional parameter list for one INSERT text; reads append their own
 * WHERE to one SELECT text and send each row through the same mapping. Each operation calls
 * database_.ready() inside the lambda it gives to the calls:: helper, so a failed initialisation
 * arises there just as a failed statement does. None of the SQL texts here updates or deletes a
 * payment.
 */
#include "storage/CustomerPaymentRepositoryLocalImpl.h"

#include "domain/FieldJson.h"
#include "domain/Till.h"
#include "storage/DatabaseService.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"
#include "storage/TillRepositoryLocalImpl.h"

namespace tilva::storage {

using domain::CustomerPayment;

namespace {

// Stops before the WHERE, which each read adds with a leading space. mapToPayment looks values up
// by column name, so a column it reads has to be listed here.
constexpr const char *kColumns
    = "SELECT id, business_id, till_id, session_id, number, customer_id, amount, method, sale_id, "
      "cancels, note, cashier_id, approved_by, created_at, updated_at FROM customer_payments";
// The fifteen placeholders are filled by position from insertParams: a column added or moved here
// must change there too, or values land in the wrong column.
constexpr const char *kInsert
    = "INSERT INTO customer_payments (id, business_id, till_id, session_id, number, customer_id, "
      "amount, method, sale_id, cancels, note, cashier_id, approved_by, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Covers a clash on id only; breaking another unique constraint still makes the statement fail.
constexpr const char *kIgnoreKnown = " ON CONFLICT (id) DO NOTHING";

// Instants are written through rows::iso, the same form the reads by date use for their bounds, so
// stored and given values compare alike.
DbParams insertParams(const domain::CustomerPaymentInit &p)
{
    using domain::fieldJson;
    return {p.id,
            p.businessId,
            p.tillId,
            fieldJson(p.sessionId),
            p.number,
            p.customerId,
            domain::numberJson(p.amount),
            p.method,
            fieldJson(p.saleId),
            fieldJson(p.cancels),
            fieldJson(p.note),
            fieldJson(p.cashierId),
            fieldJson(p.approvedBy),
            rows::iso(p.createdAt),
            rows::iso(p.updatedAt)};
}

CustomerPayment mapToPayment(const DbRow &row)
{
    // Read once, so that both timestamps of a row are given the same instant.
    const common::Instant now = common::now();
    return CustomerPayment({
        .id = row["id"].text(),
        .businessId = rows::nonEmptyTextOr(row["business_id"], ""),
        .tillId = rows::nonEmptyTextOr(row["till_id"], ""),
        .sessionId = rows::textField(row["session_id"]),
        .number = row["number"].text(),
        .customerId = row["customer_id"].text(),
        .amount = row["amount"].toDouble(),
        .method = row["method"].text(),
        .saleId = rows::textField(row["sale_id"]),
        .cancels = rows::textField(row["cancels"]),
        .note = rows::textField(row["note"]),
        .cashierId = rows::textField(row["cashier_id"]),
        .approvedBy = rows::textField(row["approved_by"]),
        .createdAt = *rows::instantField(row["created_at"], now),
        .updatedAt = *rows::instantField(row["updated_at"], now),
    });
}

// Keeps the order set by the ORDER BY in the given SQL; no matching row gives an empty list.
std::vector<CustomerPayment> paymentList(DatabaseService &db, const std::string &sql,
                                         const DbParams &params)
{
    std::vector<CustomerPayment> payments;
    for (const DbRow &row : db.query(sql, params)) {
        payments.push_back(mapToPayment(row));
    }
    return payments;
}

} // namespace

// Has no conflict clause: an id already in the table makes SQLite reject the insert. Unlike
// upsert, it leaves the till's counter alone.
void CustomerPaymentRepositoryLocalImpl::record(const CustomerPayment &payment)
{
    calls::writeOrRaise("Erreur paiement client", [&] {
        database_.ready().execute(kInsert, insertParams(payment.fields()));
    });
}

// A payment whose id is already stored keeps its stored values, even where the given ones differ,
// so applying the same payment twice adds one row.
void CustomerPaymentRepositoryLocalImpl::upsert(const CustomerPayment &payment)
{
    calls::writeOrRaise("Erreur upsert paiement client", [&] {
        DatabaseService &db = database_.ready();
        db.execute(std::string(kInsert) + kIgnoreKnown, insertParams(payment.fields()));
        // A payment of this till pulled back after a restore of an older backup: its number is
        // never given again.
        const auto &f = payment.fields();
        // Reached whether or not the insert added a row, so a known payment also raises the
        // counter. A sequence of 42 passes 42 for that till; a sequence of 0 or less, or an empty
        // till id, skips the step.
        if (const std::int64_t n = domain::numberSequence(f.number); n > 0 && !f.tillId.empty()) {
            raiseTillCounter(db, f.tillId, domain::kPaymentSequence, n);
        }
    });
}

std::optional<CustomerPayment> CustomerPaymentRepositoryLocalImpl::findById(const std::string &id)
{
    return calls::readOrRaise(
        "Erreur lecture paiement client", [&]() -> std::optional<CustomerPayment> {
            const DbRows found
                = database_.ready().query(std::string(kColumns) + " WHERE id = ?", {id});
            if (found.empty()) {
                return std::nullopt;
            }
            return mapToPayment(found.front());
        });
}

// The numbered ?1 lets one bound value serve both places. The id itself comes from SELECT ?1, so
// its payments are found even without a customers row, and merged_into is followed one step.
std::vector<CustomerPayment>
CustomerPaymentRepositoryLocalImpl::findByCustomer(const std::string &customerId)
{
    return calls::readOrRaise("Erreur lecture paiements client", [&] {
        return paymentList(database_.ready(),
                           std::string(kColumns)
                               + " WHERE customer_id IN (SELECT ?1 UNION SELECT id FROM customers "
                                 "WHERE merged_into = ?1) ORDER BY created_at, id",
                           {customerId});
    });
}

// Both bounds are inclusive. Newest come first, and id settles the order of payments made at the
// same instant.
std::vector<CustomerPayment>
CustomerPaymentRepositoryLocalImpl::findByRange(common::Instant start, common::Instant end,
                                                const std::string &businessId)
{
    return calls::readOrRaise("Erreur lecture paiements client", [&] {
        return paymentList(database_.ready(),
                           std::string(kColumns)
                               + " WHERE business_id = ? AND created_at >= ? AND created_at <= ? "
                                 "ORDER BY created_at DESC, id DESC",
                           {businessId, rows::iso(start), rows::iso(end)});
    });
}

// The bound is strict: a payment updated exactly at since is left out. Rows come oldest change
// first, and the instant is bound before the business, following the order of the placeholders.
std::vector<CustomerPayment>
CustomerPaymentRepositoryLocalImpl::findChanges(common::Instant since,
                                                const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges paiements client", [&] {
        return paymentList(database_.ready(),
                           std::string(kColumns)
                               + " WHERE updated_at > ? AND business_id = ? ORDER BY updated_at",
                           {rows::iso(since), businessId});
    });
}

} // namespace tilva::storage
