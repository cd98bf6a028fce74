/*
 * Stores sales in SQLite and reads them back as lists, single records, figures and keyed pages.
 * List reads go through saleList() or keyedSaleList(), which map rows with mapToSale() and leave
 * out, with a log line, those that cannot be mapped; single lookups raise an error instead. The
 * count and revenue figures are computed by SQL without mapping rows. For long histories,
 * findKeys() scans in chunks and returns only row keys, which findByKeys() later turns into full
 * sales in the order asked. Both writes share write() and never alter a sale already held.
 */
#include "storage/SaleRepositoryLocalImpl.h"
#include "storage/FailedCommit.h"

#include "domain/FieldJson.h"
#include "domain/PaymentMethod.h"
#include "domain/SalesFigures.h"
#include "domain/Till.h"
#include "storage/DatabaseService.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"
#include "storage/SaleItemsText.h"
#include "storage/TillRepositoryLocalImpl.h"

#include "common/Logger.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

namespace tilva::storage {

using domain::Sale;

namespace {

constexpr const char *kTable = "sales";

// SELECT * is fine with mapToSale() because columns are found by name, so their order in the table
// does not matter.
constexpr const char *kFindAll = "SELECT * FROM sales WHERE business_id = ? AND is_deleted = "
                                 "FALSE ORDER BY created_at DESC";
// The one list query without a test on is_deleted: a deletion is a change too, and its row must
// come out with the others.
constexpr const char *kFindChanges = "SELECT * FROM sales WHERE updated_at > ? AND business_id = "
                                     "? ORDER BY updated_at ASC";
constexpr const char *kFindById = "SELECT * FROM sales WHERE id = ? AND is_deleted = FALSE";
// A sale is written once: a pulled sale already held stays as it was first stored.
constexpr const char *kInsert
    = "INSERT INTO sales (id, total, items, cashier_id, customer_name, customer_phone, "
      "payment_method, mobile_money_number, business_id, created_at, updated_at, is_deleted, "
      "number, till_id, customer_id, due_date, approved_by, session_id, mobile_money_operator, "
      "mobile_money_reference) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, FALSE, ?, ?, ?, ?, ?, ?, "
      "?, "
      "?)";
// Appended to kInsert, hence the leading space. It covers a clash on the id only; any other
// refused constraint still fails the write.
constexpr const char *kKeepHeld = " ON CONFLICT(id) DO NOTHING";
constexpr const char *kFindByPaymentMethod
    = "SELECT * FROM sales WHERE payment_method = ? AND business_id = ? AND is_deleted = FALSE "
      "ORDER BY created_at DESC";
// Like the other statements given to ranged(), it must end inside its WHERE clause, because " AND
// ..." is appended to it. A GROUP BY or ORDER BY at its end would break the ranged form.
constexpr const char *kCount = "SELECT COUNT(*) as count FROM sales WHERE business_id = ? AND "
                               "is_deleted = FALSE";
constexpr const char *kFindByDateRange
    = "SELECT * FROM sales WHERE created_at >= ? AND created_at <= ? AND business_id = ? AND "
      "is_deleted = FALSE ORDER BY created_at DESC";
// The columns the figures read, and the update time, which the mapping checks as
// findByDateRange's does; the others map as absent.
constexpr const char *kFindByDateRangeForFigures
    = "SELECT id, total, items, created_at, updated_at FROM sales WHERE created_at >= ? AND "
      "created_at <= ? AND business_id = ? AND is_deleted = FALSE ORDER BY created_at DESC";
constexpr const char *kFindByCashier = "SELECT * FROM sales WHERE cashier_id = ? AND business_id "
                                       "= ? AND is_deleted = FALSE ORDER BY created_at DESC";
constexpr const char *kRevenue = "SELECT SUM(total) as revenue FROM sales WHERE business_id = ? "
                                 "AND is_deleted = FALSE";
// Its two marks come after the one for business_id, so the start and the end are bound second and
// third, in that order.
constexpr const char *kRange = " AND created_at >= ? AND created_at <= ?";
constexpr const char *kSummary = "SELECT COUNT(*) as count, SUM(total) as revenue FROM sales WHERE "
                                 "business_id = ? AND is_deleted = FALSE";
// The rowid is selected by name because `*` does not bring out SQLite's implicit rowid;
// keyedSaleList() looks for it under the alias row_key.
constexpr const char *kKeyed = "SELECT rowid as row_key, * FROM sales WHERE business_id = ? AND "
                               "is_deleted = FALSE";
// What the keys, the search and the summary read, and every column the mapping checks (the
// lines, the total, the times), so that a row the lists leave out is left out of the keys and
// of their summary too; the others map as absent, a scan of a million sales need not copy them.
constexpr const char *kKeyScan
    = "SELECT rowid as row_key, id, total, items, number, created_at, updated_at FROM sales "
      "WHERE business_id = ? AND is_deleted = FALSE";
// LIKE folds ASCII letters only: the characters that lower-case into ASCII are let through,
// the Kelvin sign when the hint holds a k, the capital I with a dot when it holds an i. Each
// is looked for only then: instr() over the lines of every sale LIKE leaves out is most of a
// search's time.
constexpr const char *kHinted = " AND (items LIKE ? ESCAPE '\\' OR id LIKE ? ESCAPE '\\' OR "
                                "number LIKE ? ESCAPE '\\'";
// Goes inside the parenthesis that kHinted opens and leaves open; findKeys() closes it after the
// last alternative.
constexpr const char *kHeldToo = " OR instr(items, ?) > 0";
// A row value comparison: the creation time first, the rowid only on a tie. After a last row (T,
// 40), the row (T, 39) and those created before T follow, while (T, 40) and (T, 41) do not. It
// holds only together with the order of kNewestFirst, so the two must change together.
constexpr const char *kAfterKey = " AND (created_at, rowid) < (?, ?)";
// The rowid settles ties between sales created at the same instant. Without it their order could
// differ from one statement to the next, and a chunk boundary falling among them could skip or
// repeat a sale.
constexpr const char *kNewestFirst = " ORDER BY created_at DESC, rowid DESC LIMIT ?";
// Has no ORDER BY: rows come back in whatever order SQLite finds them, and findByKeys() puts them
// in place.
constexpr const char *kByKeys = "SELECT rowid as row_key, * FROM sales WHERE is_deleted = FALSE "
                                "AND rowid IN (";
// Rows read per statement of a long scan, so that a million sales never sit in memory at once;
// what a chunk holds stays resident once freed, so it is kept small.
constexpr int kScanChunk = 5000;
// Bounds the number of marks in one statement: 1,200 keys are read as 500, 500 and 200.
constexpr std::size_t kKeysPerStatement = 500;

// Column positions for one result, looked up from its first row and used for the rest. A column
// the statement did not select gets -1, which rows::at() reads as NULL; this lets one mapping
// serve both the full rows and the narrower selections. Positions from one statement must not be
// used on the rows of another.
struct Columns
{
    explicit Columns(const DbRow &row)
        : id(rows::columnIndex(row, "id"))
        , total(rows::columnIndex(row, "total"))
        , items(rows::columnIndex(row, "items"))
        , cashierId(rows::columnIndex(row, "cashier_id"))
        , customerName(rows::columnIndex(row, "customer_name"))
        , customerPhone(rows::columnIndex(row, "customer_phone"))
        , paymentMethod(rows::columnIndex(row, "payment_method"))
        , mobileMoneyNumber(rows::columnIndex(row, "mobile_money_number"))
        , businessId(rows::columnIndex(row, "business_id"))
        , createdAt(rows::columnIndex(row, "created_at"))
        , updatedAt(rows::columnIndex(row, "updated_at"))
        , isDeleted(rows::columnIndex(row, "is_deleted"))
        , number(rows::columnIndex(row, "number"))
        , tillId(rows::columnIndex(row, "till_id"))
        , customerId(rows::columnIndex(row, "customer_id"))
        , dueDate(rows::columnIndex(row, "due_date"))
        , approvedBy(rows::columnIndex(row, "approved_by"))
        , sessionId(rows::columnIndex(row, "session_id"))
        , mobileMoneyOperator(rows::columnIndex(row, "mobile_money_operator"))
        , mobileMoneyReference(rows::columnIndex(row, "mobile_money_reference"))
    {}

    // Members are initialised in the order declared here, whatever the order of the constructor's
    // list, so keep the two alike when adding a column.
    int id, total, items, cashierId, customerName, customerPhone, paymentMethod, mobileMoneyNumber,
        businessId, createdAt, updatedAt, isDeleted, number, tillId, customerId, dueDate,
        approvedBy, sessionId, mobileMoneyOperator, mobileMoneyReference;
};

// Sales recorded before tills were numbered hold no number: the field stays absent, so their
// records read as they always did.
domain::Field<std::string> givenText(const DbValue &value)
{
    // Differs from rows::textField(), which turns NULL into a null field: here anything but a
    // text, NULL included, leaves the field absent.
    return value.isText() ? domain::Field<std::string>(value.text()) : domain::Field<std::string>();
}

// The record of a stored row, read as the records' JSON reading reads a sale; the constructor
// validates it, so a row breaking a rule throws, and so does `items` text that does not parse.
Sale mapToSale(const DbRow &row, const Columns &c, common::Instant now)
{
    using rows::at;
    // A NULL total counts as 0, whereas a total stored as text goes through the records' number
    // reading.
    const DbValue &total = at(row, c.total);
    const DbValue &items = at(row, c.items);
    // The stand-in identifier is made only for the rare row without one.
    const DbValue &id = at(row, c.id);
    // The first test spares the common row the building of a fallback text. A row whose id is NULL
    // or empty gets one made from `now`: at 1700000000000 ms it becomes "sale_1700000000000". As
    // `now` is shared by a whole result, two such rows in it get the same id.
    const bool hasId = id.isText() && !id.text().empty();
    // Columns not selected take their fallbacks here as well: the payment method becomes cash, the
    // business an empty text, and the row counts as not deleted. Sales mapped from a narrow
    // selection are therefore fit only for the fields that selection names.
    return Sale({
        .id = hasId ? std::string(id.text())
                    : rows::nonEmptyTextOr(id, "sale_" + std::to_string(common::toMillis(now))),
        .items
        = parseSaleItems(items.isText() ? std::string_view(items.text()) : std::string_view()),
        .total = total.isNull() ? 0.0 : rows::numberField(total).value(),
        .paymentMethod = rows::nonEmptyTextOr(at(row, c.paymentMethod), domain::kPaymentCash),
        .customerName = rows::textField(at(row, c.customerName)),
        .customerPhone = rows::textField(at(row, c.customerPhone)),
        .cashierId = rows::textField(at(row, c.cashierId)),
        .mobileMoneyNumber = rows::textField(at(row, c.mobileMoneyNumber)),
        .businessId = rows::nonEmptyTextOr(at(row, c.businessId), ""),
        .createdAt = rows::instantField(at(row, c.createdAt), now),
        .updatedAt = rows::instantField(at(row, c.updatedAt), now),
        .isDeleted = rows::isNonZero(at(row, c.isDeleted)),
        .number = givenText(at(row, c.number)),
        .tillId = givenText(at(row, c.tillId)),
        .customerId = givenText(at(row, c.customerId)),
        .dueDate = givenText(at(row, c.dueDate)),
        .approvedBy = givenText(at(row, c.approvedBy)),
        .sessionId = givenText(at(row, c.sessionId)),
        .mobileMoneyOperator = givenText(at(row, c.mobileMoneyOperator)),
        .mobileMoneyReference = givenText(at(row, c.mobileMoneyReference)),
    });
}

std::vector<Sale> saleList(DatabaseService &db, const std::string &sql, const DbParams &params)
{
    DbRows result = db.query(sql, params);
    if (result.empty()) {
        // Must come before the columns are looked up, since that needs a first row.
        return {};
    }
    const Columns columns(result.front());
    const common::Instant now = common::now();
    // mapRows() releases each row once mapped, so `result` holds nothing usable afterwards;
    // `columns` keeps plain positions and stays valid.
    return rows::mapRows<Sale>(std::move(result), kTable, columns.id,
                               [&](const DbRow &row) { return mapToSale(row, columns, now); });
}

// Inserts the sale; with `keepHeld`, a sale of that id already held, deleted or not, is left as
// it is instead of refused.
void write(DatabaseService &db, const Sale &sale, const Json &updatedAt, bool keepHeld)
{
    using domain::fieldJson;
    // The values follow the order of kInsert, with none for is_deleted, which is written there as
    // the literal FALSE: 20 columns, 19 values. The update time comes from the caller because
    // save() stamps the present one while upsert() keeps the sale's own. The fields from `number`
    // on are bound as NULL when they hold no value.
    db.execute(keepHeld ? std::string(kInsert) + kKeepHeld : std::string(kInsert),
               {
                   sale.id(),
                   fieldJson(sale.total()),
                   saleItemsText(sale.items()),
                   fieldJson(sale.cashierId()),
                   fieldJson(sale.customerName()),
                   fieldJson(sale.customerPhone()),
                   fieldJson(sale.paymentMethod()),
                   fieldJson(sale.mobileMoneyNumber()),
                   fieldJson(sale.businessId()),
                   fieldJson(sale.createdAt()),
                   updatedAt,
                   sale.number().hasValue() ? Json(*sale.number()) : Json(nullptr),
                   sale.tillId().hasValue() ? Json(*sale.tillId()) : Json(nullptr),
                   sale.customerId().hasValue() ? Json(*sale.customerId()) : Json(nullptr),
                   sale.dueDate().hasValue() ? Json(*sale.dueDate()) : Json(nullptr),
                   sale.approvedBy().hasValue() ? Json(*sale.approvedBy()) : Json(nullptr),
                   sale.sessionId().hasValue() ? Json(*sale.sessionId()) : Json(nullptr),
                   sale.mobileMoneyOperator().hasValue() ? Json(*sale.mobileMoneyOperator())
                                                         : Json(nullptr),
                   sale.mobileMoneyReference().hasValue() ? Json(*sale.mobileMoneyReference())
                                                          : Json(nullptr),
               });
}

// The statement and parameters of a figure over the business's sales, limited to the range
// only when both ends are given.
std::pair<std::string, DbParams> ranged(const char *sql, const std::string &businessId,
                                        std::optional<common::Instant> start,
                                        std::optional<common::Instant> end)
{
    std::pair<std::string, DbParams> statement{sql, {businessId}};
    // One end given alone is ignored. With both, kRevenue ends in "... AND is_deleted = FALSE AND
    // created_at >= ? AND created_at <= ?" and the values are the business, the start and the end.
    if (start && end) {
        statement.first += kRange;
        statement.second.push_back(rows::iso(*start));
        statement.second.push_back(rows::iso(*end));
    }
    return statement;
}

// Same path as saleList(), with each sale paired with its rowid. The statement must select it as
// row_key, as kKeyed and kByKeys do.
std::vector<domain::KeyedSale> keyedSaleList(DatabaseService &db, const std::string &sql,
                                             const DbParams &params)
{
    DbRows result = db.query(sql, params);
    if (result.empty()) {
        return {};
    }
    const Columns columns(result.front());
    const int key = rows::columnIndex(result.front(), "row_key");
    const common::Instant now = common::now();
    return rows::mapRows<domain::KeyedSale>(
        std::move(result), kTable, columns.id, [&](const DbRow &row) {
            return domain::KeyedSale{rows::at(row, key).toInt(), mapToSale(row, columns, now)};
        });
}

} // namespace

std::vector<Sale> SaleRepositoryLocalImpl::findAll(const std::string &businessId)
{
    return calls::readOrRaise("Erreur récupération ventes",
                              [&] { return saleList(database_.ready(), kFindAll, {businessId}); });
}

std::vector<Sale> SaleRepositoryLocalImpl::findChanges(common::Instant since,
                                                       const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges ventes", [&] {
        return saleList(database_.ready(), kFindChanges, {rows::iso(since), businessId});
    });
}

// The sale is returned as it was given, not read back, so when its id was already held the result
// may differ from the stored row.
Sale SaleRepositoryLocalImpl::upsert(const Sale &sale)
{
    return calls::writeOrRaise("Erreur upsert vente", [&] {
        DatabaseService &db = database_.ready();
        write(db, sale, domain::fieldJson(sale.updatedAt()), true);
        // A sale of this till pulled back after a restore of an older backup: its number is
        // never given again.
        if (sale.tillId().hasValue() && sale.number().hasValue()) {
            // This runs even when the insert passed over a held sale. A number that yields no
            // positive sequence leaves the counter alone.
            if (const std::int64_t n = domain::numberSequence(*sale.number()); n > 0) {
                raiseTillCounter(db, *sale.tillId(), domain::kSaleSequence, n);
            }
        }
        return sale;
    });
}

// A row that exists but cannot be mapped raises a ReadError here, where the lists would skip it:
// for a single sale, nullopt has to mean that none is stored. A deleted sale does count as not
// found.
std::optional<Sale> SaleRepositoryLocalImpl::findById(const std::string &id)
{
    return calls::readOrRaise("Erreur récupération vente", [&]() -> std::optional<Sale> {
        const DbRows result = database_.ready().query(kFindById, {id});
        if (result.empty()) {
            return std::nullopt;
        }
        return mapToSale(result.front(), Columns(result.front()), common::now());
    });
}

std::optional<Sale>
SaleRepositoryLocalImpl::findByMobileMoneyReference(const std::string &reference,
                                                    const std::string &businessId)
{
    return calls::readOrRaise("Erreur récupération vente", [&]() -> std::optional<Sale> {
        // NOCASE folds ASCII letters only, so "ab12" finds "AB12". If several sales carry the
        // reference, the oldest is taken.
        const DbRows result = database_.ready().query(
            "SELECT * FROM sales WHERE mobile_money_reference = ? COLLATE NOCASE AND business_id "
            "= ? AND is_deleted = FALSE ORDER BY created_at LIMIT 1",
            {reference, businessId});
        if (result.empty()) {
            return std::nullopt;
        }
        return mapToSale(result.front(), Columns(result.front()), common::now());
    });
}

Sale SaleRepositoryLocalImpl::save(const Sale &sale)
{
    return calls::writeOrRaise("Erreur sauvegarde vente", [&] {
        // Without the conflict clause, an id already held makes the insert throw, so a second sale
        // can never silently pass for saved. The stored update time is the moment of saving, not
        // the one the sale carries.
        write(database_.ready(), sale, rows::iso(common::now()), false);
        return sale;
    });
}

domain::SaleRepository::CommitOutcome
SaleRepositoryLocalImpl::settleFailedCommit(const std::string &id)
{
    // Qualified because this member hides the shared function of the same name.
    return storage::settleFailedCommit(database_, "sales", id);
}

std::vector<Sale> SaleRepositoryLocalImpl::findByPaymentMethod(const std::string &method,
                                                               const std::string &businessId)
{
    return calls::readOrRaise("Erreur récupération ventes par méthode de paiement", [&] {
        return saleList(database_.ready(), kFindByPaymentMethod, {method, businessId});
    });
}

std::int64_t SaleRepositoryLocalImpl::count(const std::string &businessId)
{
    // No wrapper of its own: getCount() already logs and raises, and the two absent ends make it
    // count the whole history.
    return getCount(businessId, std::nullopt, std::nullopt);
}

// Both ends are inclusive.
std::vector<Sale> SaleRepositoryLocalImpl::findByDateRange(common::Instant start,
                                                           common::Instant end,
                                                           const std::string &businessId)
{
    return calls::readOrRaise("Erreur recherche ventes par date", [&] {
        return saleList(database_.ready(), kFindByDateRange,
                        {rows::iso(start), rows::iso(end), businessId});
    });
}

// Selects the same rows in the same order as findByDateRange(), but the sales carry only their id,
// total, lines and times. Do not show or save them as full records.
std::vector<Sale> SaleRepositoryLocalImpl::findByDateRangeForFigures(common::Instant start,
                                                                     common::Instant end,
                                                                     const std::string &businessId)
{
    return calls::readOrRaise("Erreur recherche ventes par date", [&] {
        return saleList(database_.ready(), kFindByDateRangeForFigures,
                        {rows::iso(start), rows::iso(end), businessId});
    });
}

std::vector<Sale> SaleRepositoryLocalImpl::findByCashier(const std::string &cashierId,
                                                         const std::string &businessId)
{
    return calls::readOrRaise("Erreur recherche ventes par caissier", [&] {
        return saleList(database_.ready(), kFindByCashier, {cashierId, businessId});
    });
}

double SaleRepositoryLocalImpl::getTotalRevenue(const std::string &businessId,
                                                std::optional<common::Instant> start,
                                                std::optional<common::Instant> end)
{
    return calls::readOrRaise("Erreur calcul chiffre d'affaires", [&] {
        const auto [sql, params] = ranged(kRevenue, businessId, start, end);
        const DbRows result = database_.ready().query(sql, params);
        return result.empty() ? 0.0 : result.front()["revenue"].toDouble();
    });
}

std::int64_t SaleRepositoryLocalImpl::getCount(const std::string &businessId,
                                               std::optional<common::Instant> start,
                                               std::optional<common::Instant> end)
{
    return calls::readOrRaise("Erreur comptage ventes", [&] {
        const auto [sql, params] = ranged(kCount, businessId, start, end);
        const DbRows result = database_.ready().query(sql, params);
        return result.empty() ? std::int64_t{0} : result.front()["count"].toInt();
    });
}

// Count and revenue come from one statement, so both describe the same state of the table. Rows
// are not mapped, so a row the lists leave out as unreadable is still counted here, unlike in the
// summary findKeys() gives.
domain::SaleSummary SaleRepositoryLocalImpl::summarize(const std::string &businessId,
                                                       std::optional<common::Instant> start,
                                                       std::optional<common::Instant> end)
{
    return calls::readOrRaise("Erreur comptage ventes", [&] {
        const auto [sql, params] = ranged(kSummary, businessId, start, end);
        const DbRows result = database_.ready().query(sql, params);
        if (result.empty()) {
            return domain::SaleSummary();
        }
        return domain::SaleSummary{result.front()["count"].toInt(),
                                   result.front()["revenue"].toDouble()};
    });
}

std::vector<domain::KeyedSale>
SaleRepositoryLocalImpl::findFirst(const std::string &businessId,
                                   std::optional<common::Instant> start,
                                   std::optional<common::Instant> end, int limit)
{
    return calls::readOrRaise("Erreur récupération ventes", [&] {
        auto [sql, params] = ranged(kKeyed, businessId, start, end);
        // The limit has the last mark in the text, so its value is pushed after those of the
        // range.
        sql += kNewestFirst;
        params.push_back(limit);
        return keyedSaleList(database_.ready(), sql, params);
    });
}

// Narrows in two stages: the hint lets SQLite drop rows cheaply, then the matcher decides on each
// mapped sale. The hint is looked for in the stored JSON text of the lines, the id and the number,
// so it must be text that each wanted sale holds there as it stands; a row it excludes never
// reaches the matcher. An empty hint filters nothing, and an empty matcher accepts each sale that
// maps. `expected` only sizes the memory.
std::vector<domain::SaleKey> SaleRepositoryLocalImpl::findKeys(
    const std::string &businessId, std::optional<common::Instant> start,
    std::optional<common::Instant> end, const domain::SaleMatcher &matcher,
    domain::SaleSummary *matched, std::string_view hint, std::size_t expected)
{
    return calls::readOrRaise("Erreur récupération ventes", [&] {
        DatabaseService &db = database_.ready();
        std::vector<domain::SaleKey> keys;
        // Made room for at once: each regrowth of a million keys leaves the memory it moved
        // out of with the worker's allocator, resident for good.
        keys.reserve(expected);
        domain::SaleSummary summary;
        auto [first, params] = ranged(kKeyScan, businessId, start, end);
        if (!hint.empty()) {
            std::string pattern = "%";
            for (const char c : hint) {
                // Escapes LIKE's wildcards and the escape character itself, so that they match
                // literally: the hint 5%_a becomes %5\%\_a%.
                if (c == '%' || c == '_' || c == '\\') {
                    pattern += '\\';
                }
                pattern += c;
            }
            pattern += '%';
            first += kHinted;
            // Once each for the lines, the id and the number, the three marks of kHinted. From
            // here on, text and values must grow in step, since binding goes by position.
            params.push_back(pattern);
            params.push_back(pattern);
            params.push_back(pattern);
            // True for either case of an ASCII letter: 'a' - 'A' is 32, so 'k' is compared with
            // both 'k' and 'K'.
            const auto holds = [&](char letter) {
                return std::any_of(hint.begin(), hint.end(), [&](char c) {
                    return c == letter || c == letter - ('a' - 'A');
                });
            };
            if (holds('k')) {
                first += kHeldToo;
                params.push_back("\u212A");
            }
            if (holds('i')) {
                first += kHeldToo;
                params.push_back("\u0130");
            }
            first += ')';
        }
        // Built after the hint's parenthesis is closed, so the position test applies to the whole
        // filter and not just to its last alternative.
        const std::string next = first + kAfterKey + kNewestFirst;
        // `params` stays as the common start of each chunk's values; only this copy receives the
        // position and the limit.
        DbParams chunkParams = params;
        chunkParams.push_back(kScanChunk);
        std::vector<std::string_view> names;
        const common::Instant now = common::now();
        // The first statement has no position, the later ones use `next`. For 12,000 rows the
        // chunks hold 5,000, 5,000 and 2,000, and the short one ends the scan; for exactly 10,000,
        // a third, empty chunk does.
        for (std::string sql = first + kNewestFirst;;) {
            DbRows chunk = db.query(sql, chunkParams);
            if (chunk.empty()) {
                break;
            }
            const Columns columns(chunk.front());
            const int key = rows::columnIndex(chunk.front(), "row_key");
            for (const DbRow &row : chunk) {
                std::optional<Sale> sale;
                // Mapped here rather than by mapRows(), which would release the rows as it goes:
                // the last row of the chunk is needed below for the next position.
                try {
                    sale.emplace(mapToSale(row, columns, now));
                } catch (const std::exception &error) {
                    common::logger().error(std::string("Ligne illisible ignorée (table ") + kTable
                                               + ", id " + rows::rowId(row, columns.id) + ")",
                                           error);
                    continue;
                }
                // The names are views into the lines of `sale`, valid only for this turn of the
                // loop; clearing keeps the vector's memory for the next row.
                names.clear();
                for (const domain::SaleLine &line : sale->items()) {
                    names.push_back(line.productName);
                }
                // The till's number names the sale as its id does: either may be searched.
                if (matcher && !matcher(sale->id(), names)
                    && !(sale->number().hasValue() && matcher(*sale->number(), {}))) {
                    continue;
                }
                // Counted after the matcher, so the summary covers exactly the sales whose keys
                // are returned.
                ++summary.count;
                summary.total += domain::revenueOf(sale->total());
                keys.push_back({rows::at(row, key).toInt(), static_cast<int>(names.size())});
            }
            // Compares the rows read, not the keys kept: a full chunk in which nothing matched
            // must not end the scan.
            if (chunk.size() < static_cast<std::size_t>(kScanChunk)) {
                break;
            }
            // The next chunk starts after the last row read, in the same order.
            const DbRow &last = chunk.back();
            // Starts again from the common values, then adds the time and rowid for kAfterKey and
            // the limit for kNewestFirst, in the order of their marks. The time is passed as the
            // stored text, not as a parsed instant, so that it equals the column exactly, and it
            // is copied because `chunk` goes away at the end of this turn.
            chunkParams = params;
            chunkParams.push_back(std::string(rows::at(last, columns.createdAt).text()));
            chunkParams.push_back(rows::at(last, key).toInt());
            chunkParams.push_back(kScanChunk);
            sql = next;
        }
        // Written only once the scan is complete: if a read throws, the caller's summary is left
        // as it was.
        if (matched) {
            *matched = summary;
        }
        return keys;
    });
}

// Returns the sales in the order of `keys`. A key with no readable, undeleted sale is left out, so
// the result may be shorter than the request and must be matched by key, not by position. No keys
// means no statement and an empty result.
std::vector<domain::KeyedSale>
SaleRepositoryLocalImpl::findByKeys(const std::vector<std::int64_t> &keys)
{
    return calls::readOrRaise("Erreur récupération ventes", [&] {
        DatabaseService &db = database_.ready();
        std::unordered_map<std::int64_t, std::size_t> place;
        place.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // emplace() keeps the first place of a repeated key: for 7, 3, 7 the places are 7 at 0
            // and 3 at 1, slot 2 stays empty, and the result is 7, 3.
            place.emplace(keys[i], i);
        }
        // One slot per requested key, filled as the rows arrive, which restores the caller's order
        // across statements.
        std::vector<std::optional<domain::KeyedSale>> ordered(keys.size());
        for (std::size_t from = 0; from < keys.size(); from += kKeysPerStatement) {
            const std::size_t to = std::min(keys.size(), from + kKeysPerStatement);
            std::string sql = kByKeys;
            DbParams params;
            for (std::size_t i = from; i < to; ++i) {
                // The mark count must equal the number of values pushed; the first of each batch
                // takes no comma. The batch is never empty, as `from` is below the key count.
                sql += i == from ? "?" : ", ?";
                params.push_back(keys[i]);
            }
            sql += ")";
            for (domain::KeyedSale &sale : keyedSaleList(db, sql, params)) {
                const auto it = place.find(sale.key);
                if (it != place.end()) {
                    ordered[it->second].emplace(std::move(sale));
                }
            }
        }
        std::vector<domain::KeyedSale> found;
        found.reserve(keys.size());
        for (auto &sale : ordered) {
            if (sale) {
                found.push_back(std::move(*sale));
            }
        }
        return found;
    });
}

} // namespace tilva::storage
