/*
 * Keeps customers in one table and works out what they owe from their credit sales and payments at
 * read time, with no stored balance. A customer and those merged into it count as one account, so
 * the sums cover the whole group. Both writes share one insert-or-update text, which is made
 * conditional on updated_at for one of them. Plain reads share a column list and a row mapping,
 * which the account listing also uses for its customer part.
 */
#include "storage/CustomerRepositoryLocalImpl.h"

#include "domain/FieldJson.h"
#include "storage/DatabaseService.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"

namespace tilva::storage {

using domain::Customer;

namespace {

// Leaves out phone_key, which is derived from phone on each write and not read back into a
// Customer.
constexpr const char *kColumns
    = "SELECT id, business_id, name, phone, note, credit_limit, merged_into, created_at, "
      "updated_at, is_deleted FROM customers";
// The eleven placeholders follow the order of params, with phone_key last. On a known id every
// other column is replaced, so a field without a value clears the stored one. The text must end
// with the DO UPDATE list, because kIfNewer is appended to it.
constexpr const char *kInsert
    = "INSERT INTO customers (id, business_id, name, phone, note, credit_limit, merged_into, "
      "created_at, updated_at, is_deleted, phone_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON "
      "CONFLICT (id) DO UPDATE SET business_id = excluded.business_id, name = excluded.name, "
      "phone = excluded.phone, phone_key = excluded.phone_key, note = excluded.note, credit_limit "
      "= excluded.credit_limit, merged_into = "
      "excluded.merged_into, created_at = excluded.created_at, updated_at = excluded.updated_at, "
      "is_deleted = excluded.is_deleted";
// Becomes the condition of DO UPDATE, so it has no effect on a new id. With 10:00 stored, a row
// stamped 09:59 changes nothing and raises no error, while one stamped 10:00 or later replaces it.
constexpr const char *kIfNewer = " WHERE excluded.updated_at >= customers.updated_at";
// The customer and every customer merged into it: one account.
constexpr const char *kMembers
    = "(SELECT ?1 UNION SELECT id FROM customers WHERE merged_into = ?1)";
// One row per live, unmerged customer. The sums reach merged members without checking their
// is_deleted, so their sales and payments still count. COALESCE turns the NULL that SUM gives over
// no rows into 0. last_payment looks at positive amounts only, while paid adds up all of them:
// payments of 20 and -20 give paid 0 but keep the date of the 20. same_phone skips merged
// customers, so a merged pair sharing a number is not reported. NOCASE folds ASCII letters only,
// so É and é sort apart.
constexpr const char *kAccounts
    = "SELECT c.id, c.business_id, c.name, c.phone, c.note, c.credit_limit, c.merged_into, "
      "c.created_at, c.updated_at, c.is_deleted, "
      "(SELECT COALESCE(SUM(s.total), 0) FROM sales s WHERE s.payment_method = 'credit' AND "
      "s.is_deleted = FALSE AND s.customer_id IN (SELECT c.id UNION SELECT m.id FROM customers m "
      "WHERE m.merged_into = c.id)) AS debit, "
      "(SELECT COALESCE(SUM(p.amount), 0) FROM customer_payments p WHERE p.customer_id IN "
      "(SELECT c.id UNION SELECT m.id FROM customers m WHERE m.merged_into = c.id)) AS paid, "
      "(SELECT MAX(p.created_at) FROM customer_payments p WHERE p.amount > 0 AND p.customer_id "
      "IN (SELECT c.id UNION SELECT m.id FROM customers m WHERE m.merged_into = c.id)) AS "
      "last_payment, "
      "(SELECT COUNT(*) FROM customers d WHERE d.business_id = c.business_id AND d.id != c.id AND "
      "d.is_deleted = FALSE AND d.merged_into IS NULL AND c.phone IS NOT NULL AND d.phone_key = "
      "c.phone_key) AS same_phone "
      "FROM customers c WHERE c.business_id = ? AND c.is_deleted = FALSE AND c.merged_into IS "
      "NULL ORDER BY c.name COLLATE NOCASE, c.id";

// The order must match the columns of kInsert. phone_key is recomputed from phone each time, so
// the two cannot drift apart through this write; without a phone it is NULL, which equals nothing
// in SQL.
DbParams params(const domain::CustomerInit &c)
{
    using domain::fieldJson;
    return {c.id, c.businessId, c.name, fieldJson(c.phone), fieldJson(c.note),
            domain::numberJson(c.creditLimit), fieldJson(c.mergedInto), rows::iso(c.createdAt),
            rows::iso(c.updatedAt), rows::flag(c.isDeleted),
            // The key two tills' typings of one number compare by.
            c.phone.hasValue() ? Json(domain::phoneKey(*c.phone)) : Json(nullptr)};
}

// Reads by column name, so it accepts rows from both kColumns and kAccounts, whose extra columns
// it ignores.
Customer mapToCustomer(const DbRow &row)
{
    const common::Instant now = common::now();
    return Customer({
        .id = row["id"].text(),
        .businessId = rows::nonEmptyTextOr(row["business_id"], ""),
        .name = row["name"].text(),
        .phone = rows::textField(row["phone"]),
        .note = rows::textField(row["note"]),
        .creditLimit = row["credit_limit"].toDouble(),
        .mergedInto = rows::textField(row["merged_into"]),
        .createdAt = *rows::instantField(row["created_at"], now),
        .updatedAt = *rows::instantField(row["updated_at"], now),
        .isDeleted = rows::isNonZero(row["is_deleted"]),
    });
}

std::vector<Customer> customerList(DatabaseService &db, const std::string &sql,
                                   const DbParams &parameters)
{
    std::vector<Customer> customers;
    for (const DbRow &row : db.query(sql, parameters)) {
        customers.push_back(mapToCustomer(row));
    }
    return customers;
}

// The single path for both writes: without onlyIfNewer the given customer replaces the stored one
// whatever its updated_at.
void write(DatabaseService &db, const Customer &customer, bool onlyIfNewer)
{
    db.execute(onlyIfNewer ? std::string(kInsert) + kIfNewer : std::string(kInsert),
               params(customer.fields()));
}

} // namespace

// Has no filter on is_deleted or merged_into, so deleted and merged customers are found too,
// unlike in accounts.
std::optional<Customer> CustomerRepositoryLocalImpl::findById(const std::string &id)
{
    return calls::readOrRaise("Erreur lecture client", [&]() -> std::optional<Customer> {
        const DbRows found = database_.ready().query(std::string(kColumns) + " WHERE id = ?", {id});
        if (found.empty()) {
            return std::nullopt;
        }
        return mapToCustomer(found.front());
    });
}

std::vector<domain::CustomerAccount>
CustomerRepositoryLocalImpl::accounts(const std::string &businessId)
{
    return calls::readOrRaise("Erreur lecture clients", [&] {
        std::vector<domain::CustomerAccount> accounts;
        const common::Instant now = common::now();
        for (const DbRow &row : database_.ready().query(kAccounts, {businessId})) {
            // A positive balance is money owed by the customer: a debit of 80 and 50 paid give 30,
            // and paying 100 instead gives -20. lastPayment is tested for null first, so a
            // customer who never paid has none.
            accounts.push_back({
                .customer = mapToCustomer(row),
                .balance = row["debit"].toDouble() - row["paid"].toDouble(),
                .lastPayment = row["last_payment"].isNull()
                                   ? std::nullopt
                                   : rows::instantField(row["last_payment"], now).toOptional(),
                .duplicatePhone = row["same_phone"].toInt() > 0,
            });
        }
        return accounts;
    });
}

// Uses the same rule as debit minus paid in kAccounts; a change to which sales or payments count
// must be made in both, or the list and the single balance disagree.
double CustomerRepositoryLocalImpl::balance(const std::string &customerId)
{
    return calls::readOrRaise("Erreur lecture solde client", [&] {
        const std::string members(kMembers);
        // members appears twice, yet one value is bound, because both copies refer to ?1.
        const DbRows rows = database_.ready().query(
            "SELECT (SELECT COALESCE(SUM(total), 0) FROM sales WHERE payment_method = 'credit' "
            "AND is_deleted = FALSE AND customer_id IN "
                + members
                + ") - (SELECT COALESCE(SUM(amount), 0) FROM customer_payments WHERE customer_id "
                  "IN "
                + members + ") AS balance",
            {customerId});
        // The outer SELECT has no FROM, so it gives exactly one row and front() is valid even for
        // an unknown id, whose balance is 0 - 0 = 0.
        return rows.front()["balance"].toDouble();
    });
}

// Lists the sales that make up the debit side of the balance, oldest first. Totals are the full
// sale amounts, with no payment taken off.
std::vector<domain::CreditSale>
CustomerRepositoryLocalImpl::creditSales(const std::string &customerId)
{
    return calls::readOrRaise("Erreur lecture ventes à crédit", [&] {
        std::vector<domain::CreditSale> sales;
        const common::Instant now = common::now();
        for (const DbRow &row : database_.ready().query(
                 "SELECT id, customer_id, number, total, created_at, due_date FROM sales WHERE "
                 "payment_method = 'credit' AND is_deleted = FALSE AND customer_id IN "
                     + std::string(kMembers) + " ORDER BY created_at, id",
                 {customerId})) {
            // customerId comes from the sale's row, so it may name a merged customer instead of
            // the one asked for.
            sales.push_back({
                .saleId = row["id"].text(),
                .customerId = row["customer_id"].text(),
                .number = rows::nonEmptyTextOr(row["number"], ""),
                .total = row["total"].toDouble(),
                .createdAt = *rows::instantField(row["created_at"], now),
                .dueDate = rows::nonEmptyTextOr(row["due_date"], ""),
            });
        }
        return sales;
    });
}

// Overwrites the stored row even when that row has a later updated_at.
void CustomerRepositoryLocalImpl::save(const Customer &customer)
{
    calls::writeOrRaise("Erreur enregistrement client",
                        [&] { write(database_.ready(), customer, false); });
}

// An older version is dropped silently, so the outcome does not tell the caller whether the row
// changed.
void CustomerRepositoryLocalImpl::upsert(const Customer &customer)
{
    calls::writeOrRaise("Erreur upsert client", [&] { write(database_.ready(), customer, true); });
}

// Deleted and merged customers are included, so those changes are reported as well. A row stamped
// exactly since is left out.
std::vector<Customer> CustomerRepositoryLocalImpl::findChanges(common::Instant since,
                                                               const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges clients", [&] {
        return customerList(database_.ready(),
                            std::string(kColumns)
                                + " WHERE updated_at > ? AND business_id = ? ORDER BY updated_at",
                            {rows::iso(since), businessId});
    });
}

} // namespace tilva::storage
