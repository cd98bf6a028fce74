/*
 * Brings a database file up to the current schema by numbered steps. run() reads the highest
 * version recorded in `schema_migrations`, walks the list from all() and applies what lies above
 * it, each step in a transaction with its own version row. The steps build on one another: stock
 * openings need the local till made before them, and the triggers that make sales insert-only bind
 * the later steps too. Columns are added only where hasColumn() finds none, and tables, indexes
 * and triggers are created with IF NOT EXISTS, so a step accepts objects that are already there.
 */
#include "storage/Migrations.h"

#include "common/Logger.h"
#include "common/Time.h"
#include "common/Uuid.h"
#include "domain/Till.h"
#include "storage/DatabaseService.h"

#include <string>

namespace tilva::storage::migrations {

namespace {

// SQLite's ADD COLUMN has no IF NOT EXISTS, hence the check first. Identifiers cannot be bound as
// parameters, so the three texts are joined into the SQL as they are: pass only literals, as the
// callers here do. A column already present keeps its own declaration, even if it differs.
void addColumnIfMissing(DatabaseService &db, std::string_view table, std::string_view column,
                        std::string_view declaration)
{
    if (!hasColumn(db, table, column)) {
        db.execute("ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(column) + " "
                   + std::string(declaration));
    }
}

// The tills, their counters, and this workstation's own till, made once with the database so
// that a restored backup goes on as the same till.
void addTills(DatabaseService &db)
{
    db.execute("CREATE TABLE IF NOT EXISTS tills (id TEXT PRIMARY KEY, business_id TEXT, "
               "label TEXT NOT NULL, code TEXT NOT NULL, is_local BOOLEAN NOT NULL DEFAULT FALSE, "
               "created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_tills_updated_at ON tills(updated_at)");
    // One row per till and sequence name, so each till counts on its own and several sequences can
    // run side by side.
    db.execute("CREATE TABLE IF NOT EXISTS till_counters (till_id TEXT NOT NULL, sequence TEXT "
               "NOT NULL, last INTEGER NOT NULL, PRIMARY KEY (till_id, sequence))");
    if (db.query("SELECT id FROM tills WHERE is_local = TRUE").empty()) {
        const Json now = common::toIso(common::now());
        // TRUE is written in the SQL rather than bound: a bound JSON true would be stored as the
        // text "true", which `is_local = TRUE` does not match.
        db.execute(
            "INSERT INTO tills (id, business_id, label, code, is_local, created_at, "
            "updated_at) VALUES (?, NULL, ?, ?, TRUE, ?, ?)",
            {common::uuidV4(), domain::Till::kDefaultLabel, domain::Till::kDefaultCode, now, now});
    }
    // Both columns are nullable without a default, so sales already in the table read NULL for
    // them.
    addColumnIfMissing(db, "sales", "number", "TEXT");
    addColumnIfMissing(db, "sales", "till_id", "TEXT");
}

// Stock becomes the sum of movements: each product opens with the stock it holds, under an id
// derived from it, so that two tills upgrading apart make one opening.
void addStockMovements(DatabaseService &db)
{
    db.execute("CREATE TABLE IF NOT EXISTS stock_movements (id TEXT PRIMARY KEY, business_id TEXT, "
               "product_id TEXT NOT NULL, delta REAL NOT NULL, kind TEXT NOT NULL, source_id TEXT, "
               "reason TEXT, unit_cost REAL, cashier_id TEXT, till_id TEXT, "
               "created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL)");
    // Holding delta beside product_id lets SQLite sum a product's movements from the index alone,
    // without visiting the table's rows.
    db.execute("CREATE INDEX IF NOT EXISTS idx_stock_movements_product ON "
               "stock_movements(product_id, delta)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_stock_movements_updated_at ON "
               "stock_movements(updated_at)");
    const Json now = common::toIso(common::now());
    // Product "p1" with a stock of 12 gets the row 'mvt_open_p1' with delta 12; if that id exists
    // already, DO NOTHING keeps the stored row. `WHERE true` is needed by SQLite's parser, which
    // would otherwise take the ON of ON CONFLICT for a join condition. ?1 is used for both times,
    // so one parameter fills the two columns. The till subquery relies on addTills() having run.
    db.execute("INSERT INTO stock_movements (id, business_id, product_id, delta, kind, till_id, "
               "created_at, updated_at) SELECT 'mvt_open_' || id, business_id, id, stock, "
               "'opening', (SELECT id FROM tills WHERE is_local = TRUE), ?1, ?1 FROM products "
               "WHERE true ON CONFLICT (id) DO NOTHING",
               {now});
}

// Sales and stock movements are never changed nor deleted once written, by this program or any
// other over the file; the one change let through is an opening replaced by a newer opening of
// the same product, as the pull stores it. The raises of a till's counters are kept the same way,
// so that the journal reads what happened and nothing else.
void keepRecordsInsertOnly(DatabaseService &db)
{
    db.execute("CREATE TABLE IF NOT EXISTS counter_raises (id INTEGER PRIMARY KEY, till_id TEXT "
               "NOT NULL, sequence TEXT NOT NULL, from_value INTEGER NOT NULL, to_value INTEGER "
               "NOT NULL, created_at DATETIME NOT NULL)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_counter_raises_created_at ON "
               "counter_raises(created_at)");
    // Serves reads of one kind of movement over a period: kind comes first because it is matched
    // exactly, then created_at as a range.
    db.execute("CREATE INDEX IF NOT EXISTS idx_stock_movements_kind_created_at ON "
               "stock_movements(kind, created_at)");
    // These tables refuse every UPDATE, so a later step cannot fill old sales by updating them:
    // the trigger would abort it. `stock_movements` is left out because its trigger needs a
    // condition.
    for (const char *table : {"sales", "counter_raises"}) {
        const std::string name(table);
        db.execute("CREATE TRIGGER IF NOT EXISTS " + name + "_never_updated BEFORE UPDATE ON "
                   + name
                   + " BEGIN SELECT RAISE(ABORT, 'un enregistrement des opérations ne se modifie "
                     "pas'); END");
    }
    // The update passes only when both versions are openings with the same id and product and the
    // new updated_at is strictly greater; an equal time aborts. The delta is not compared, so a
    // newer opening may carry another quantity. The trigger also fires for the DO UPDATE branch of
    // an upsert.
    db.execute("CREATE TRIGGER IF NOT EXISTS stock_movements_never_updated BEFORE UPDATE ON "
               "stock_movements WHEN NOT (OLD.kind = 'opening' AND NEW.kind = 'opening' AND "
               "NEW.id = OLD.id AND NEW.product_id = OLD.product_id AND NEW.updated_at > "
               "OLD.updated_at) BEGIN SELECT RAISE(ABORT, 'un enregistrement des opérations ne se "
               "modifie pas'); END");
    // `stock_movements` joins the list here, because deletion has no exception, not even for an
    // opening.
    for (const char *table : {"sales", "stock_movements", "counter_raises"}) {
        const std::string name(table);
        db.execute("CREATE TRIGGER IF NOT EXISTS " + name + "_never_deleted BEFORE DELETE ON "
                   + name
                   + " BEGIN SELECT RAISE(ABORT, 'un enregistrement des opérations ne se supprime "
                     "pas'); END");
    }
}

// Held tickets and carts in progress stay on their till: no sync column, no change index. A
// deleted ticket leaves its record for the journal.
void addHeldCarts(DatabaseService &db)
{
    db.execute("CREATE TABLE IF NOT EXISTS held_carts (id TEXT PRIMARY KEY, business_id TEXT, "
               "till_id TEXT NOT NULL, user_id TEXT NOT NULL, kind TEXT NOT NULL, name TEXT NOT "
               "NULL, note TEXT NOT NULL DEFAULT '', items TEXT NOT NULL, resumed_from TEXT, "
               "created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL)");
    // A partial index: a till and user can have one 'current' row, while 'held' rows fall outside
    // it and may be as many as needed.
    db.execute("CREATE UNIQUE INDEX IF NOT EXISTS idx_held_carts_current ON held_carts(till_id, "
               "user_id) WHERE kind = 'current'");
    // Copies the ticket's content instead of referring to it, since the row in `held_carts` is
    // deleted in the same transaction that writes this one. The total is stored as it was at that
    // moment.
    db.execute("CREATE TABLE IF NOT EXISTS held_cart_deletions (id TEXT PRIMARY KEY, "
               "held_cart_id TEXT NOT NULL, business_id TEXT, till_id TEXT NOT NULL, user_id TEXT "
               "NOT NULL, name TEXT NOT NULL, note TEXT NOT NULL, items TEXT NOT NULL, total REAL "
               "NOT NULL, created_at DATETIME NOT NULL, deleted_by TEXT NOT NULL, reason TEXT NOT "
               "NULL, deleted_at DATETIME NOT NULL)");
    // These triggers guard the deletion records alone. `held_carts` itself has none, as its rows
    // are rewritten and deleted in normal use.
    db.execute("CREATE TRIGGER IF NOT EXISTS held_cart_deletions_never_updated BEFORE UPDATE ON "
               "held_cart_deletions BEGIN SELECT RAISE(ABORT, 'un enregistrement des opérations "
               "ne se modifie pas'); END");
    db.execute("CREATE TRIGGER IF NOT EXISTS held_cart_deletions_never_deleted BEFORE DELETE ON "
               "held_cart_deletions BEGIN SELECT RAISE(ABORT, 'un enregistrement des opérations "
               "ne se supprime pas'); END");
}

// A scan finds its product through this index instead of reading the whole table.
void addBarcodeIndex(DatabaseService &db)
{
    // Serves a lookup that gives the business and the barcode, business first. It is not unique,
    // so two products may share a barcode.
    db.execute("CREATE INDEX IF NOT EXISTS idx_products_business_barcode ON "
               "products(business_id, barcode)");
}

// Voids and refunds, never changed once written: the record's form whole, beside the columns
// it is looked up by.
void addRefunds(DatabaseService &db)
{
    // `record` holds the whole form, and the other columns repeat parts of it for searching. As
    // updates are refused, the two cannot drift apart after the insert.
    db.execute("CREATE TABLE IF NOT EXISTS refunds (id TEXT PRIMARY KEY, business_id TEXT, "
               "till_id TEXT, number TEXT NOT NULL, kind TEXT NOT NULL, sale_id TEXT NOT NULL, "
               "total REAL NOT NULL, method TEXT NOT NULL, created_at DATETIME NOT NULL, "
               "updated_at DATETIME NOT NULL, record TEXT NOT NULL)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_refunds_sale ON refunds(sale_id)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_refunds_created_at ON refunds(created_at)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_refunds_updated_at ON refunds(updated_at)");
    // A plain index, not a unique one: the database itself does not refuse two refunds with the
    // same number.
    db.execute("CREATE INDEX IF NOT EXISTS idx_refunds_number ON refunds(number)");
    db.execute("CREATE TRIGGER IF NOT EXISTS refunds_never_updated BEFORE UPDATE ON refunds BEGIN "
               "SELECT RAISE(ABORT, 'un enregistrement des opérations ne se modifie pas'); END");
    db.execute("CREATE TRIGGER IF NOT EXISTS refunds_never_deleted BEFORE DELETE ON refunds BEGIN "
               "SELECT RAISE(ABORT, 'un enregistrement des opérations ne se supprime pas'); END");
}

// Customers and what they owe: descriptive customers, payments kept insert-only like the other
// operations, and the sales that name the customer they were sold to on credit.
void addCustomers(DatabaseService &db)
{
    // Unlike the payments below, customers get no triggers: their rows stay editable, and
    // is_deleted lets one be marked as deleted while the payments and sales that name it keep a
    // row to refer to.
    db.execute("CREATE TABLE IF NOT EXISTS customers (id TEXT PRIMARY KEY, business_id TEXT, "
               "name TEXT NOT NULL, phone TEXT, phone_key TEXT, note TEXT, credit_limit REAL NOT "
               "NULL DEFAULT 0, merged_into TEXT, created_at DATETIME NOT NULL, updated_at "
               "DATETIME NOT NULL, is_deleted BOOLEAN NOT NULL DEFAULT FALSE)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_customers_business ON customers(business_id, "
               "phone_key)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_customers_updated_at ON customers(updated_at)");
    // The triggers below refuse changes to a stored payment, so whatever corrects one has to be a
    // further row.
    db.execute("CREATE TABLE IF NOT EXISTS customer_payments (id TEXT PRIMARY KEY, business_id "
               "TEXT, till_id TEXT, session_id TEXT, number TEXT NOT NULL, customer_id TEXT NOT "
               "NULL, amount REAL NOT NULL, method TEXT NOT NULL, sale_id TEXT, cancels TEXT, note "
               "TEXT, cashier_id TEXT, approved_by TEXT, created_at DATETIME NOT NULL, updated_at "
               "DATETIME NOT NULL)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_customer_payments_customer ON "
               "customer_payments(customer_id)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_customer_payments_created_at ON "
               "customer_payments(created_at)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_customer_payments_updated_at ON "
               "customer_payments(updated_at)");
    db.execute("CREATE TRIGGER IF NOT EXISTS customer_payments_never_updated BEFORE UPDATE ON "
               "customer_payments BEGIN SELECT RAISE(ABORT, 'un enregistrement des opérations ne "
               "se modifie pas'); END");
    db.execute("CREATE TRIGGER IF NOT EXISTS customer_payments_never_deleted BEFORE DELETE ON "
               "customer_payments BEGIN SELECT RAISE(ABORT, 'un enregistrement des opérations ne "
               "se supprime pas'); END");
    // Works although `sales` refuses updates since keepRecordsInsertOnly(): ALTER TABLE fires no
    // row triggers. Earlier sales read NULL in the new columns.
    addColumnIfMissing(db, "sales", "customer_id", "TEXT");
    addColumnIfMissing(db, "sales", "due_date", "TEXT");
    addColumnIfMissing(db, "sales", "approved_by", "TEXT");
    db.execute("CREATE INDEX IF NOT EXISTS idx_sales_customer_id ON sales(customer_id)");
}

// Cash sessions per till, their movements and the corrections of their counts, and the
// session each sale was made in. A session may be written once more while open (its close) and
// never after; movements and corrections are kept as the other operation records.
void addCashSessions(DatabaseService &db)
{
    // The columns about closing, from closed_by to summary, are nullable because a session is
    // inserted open and they are filled in when it closes.
    db.execute("CREATE TABLE IF NOT EXISTS cash_sessions (id TEXT PRIMARY KEY, business_id TEXT, "
               "till_id TEXT NOT NULL, status TEXT NOT NULL, opened_by TEXT, opened_at DATETIME "
               "NOT NULL, opening_float REAL NOT NULL, opening_difference REAL NOT NULL DEFAULT "
               "0, closed_by TEXT, closed_at DATETIME, z_number INTEGER, counted_cash REAL, "
               "counted_mobile_money REAL, counted_card REAL, withdrawn REAL, kept_float REAL, "
               "variance_reason TEXT, summary TEXT, created_at DATETIME NOT NULL, updated_at "
               "DATETIME NOT NULL)");
    // Only rows with status 'open' are indexed, so a second open session on the same till fails on
    // insert, while closed ones pile up freely.
    db.execute("CREATE UNIQUE INDEX IF NOT EXISTS idx_cash_sessions_one_open ON "
               "cash_sessions(till_id) WHERE status = 'open'");
    db.execute("CREATE INDEX IF NOT EXISTS idx_cash_sessions_updated_at ON "
               "cash_sessions(updated_at)");
    db.execute("CREATE TABLE IF NOT EXISTS cash_movements (id TEXT PRIMARY KEY, business_id TEXT, "
               "till_id TEXT NOT NULL, session_id TEXT NOT NULL, type TEXT NOT NULL, amount REAL "
               "NOT NULL, reason TEXT NOT NULL, note TEXT, cancels TEXT, cashier_id TEXT, "
               "created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_cash_movements_session ON "
               "cash_movements(session_id)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_cash_movements_updated_at ON "
               "cash_movements(updated_at)");
    db.execute("CREATE TABLE IF NOT EXISTS cash_corrections (id TEXT PRIMARY KEY, business_id "
               "TEXT, till_id TEXT NOT NULL, session_id TEXT NOT NULL, counted_cash REAL NOT "
               "NULL, reason TEXT NOT NULL, cashier_id TEXT, created_at DATETIME NOT NULL, "
               "updated_at DATETIME NOT NULL)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_cash_corrections_session ON "
               "cash_corrections(session_id)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_cash_corrections_updated_at ON "
               "cash_corrections(updated_at)");
    // A reprint has no updated_at column, unlike the movements and corrections, and so no index on
    // one.
    db.execute("CREATE TABLE IF NOT EXISTS z_reprints (id TEXT PRIMARY KEY, business_id TEXT, "
               "till_id TEXT NOT NULL, session_id TEXT NOT NULL, z_number INTEGER NOT NULL, "
               "cashier_id TEXT, created_at DATETIME NOT NULL)");
    addColumnIfMissing(db, "sales", "session_id", "TEXT");
    db.execute("CREATE INDEX IF NOT EXISTS idx_sales_session ON sales(session_id)");
    // The condition looks at the status before the update. The update that takes a session from
    // 'open' to another status therefore passes, and the next one aborts. Closing must write all
    // its columns in that update or before it.
    db.execute("CREATE TRIGGER IF NOT EXISTS cash_sessions_closed_never_updated BEFORE UPDATE ON "
               "cash_sessions WHEN OLD.status <> 'open' BEGIN SELECT RAISE(ABORT, 'une caisse "
               "clôturée ne se modifie pas'); END");
    // `cash_sessions` is absent here because its own trigger above lets an open session change;
    // the list for deletions includes it, so even an open session cannot be deleted.
    for (const char *table : {"cash_movements", "cash_corrections", "z_reprints"}) {
        const std::string name(table);
        db.execute("CREATE TRIGGER IF NOT EXISTS " + name + "_never_updated BEFORE UPDATE ON "
                   + name
                   + " BEGIN SELECT RAISE(ABORT, 'un enregistrement des opérations ne se modifie "
                     "pas'); END");
    }
    for (const char *table :
         {"cash_sessions", "cash_movements", "cash_corrections", "z_reprints"}) {
        const std::string name(table);
        db.execute("CREATE TRIGGER IF NOT EXISTS " + name + "_never_deleted BEFORE DELETE ON "
                   + name
                   + " BEGIN SELECT RAISE(ABORT, 'un enregistrement des opérations ne se supprime "
                     "pas'); END");
    }
}

// Validated receptions and counts, never changed nor deleted like the movements they wrote; and
// the Mobile Money operator and reference of a sale, looked up when a reference is typed again.
void addStockDocumentsAndMobileMoney(DatabaseService &db)
{
    // The lines of a document are kept as one text in its row, so the document is written by a
    // single insert and its triggers cover the lines too.
    db.execute("CREATE TABLE IF NOT EXISTS stock_documents (id TEXT PRIMARY KEY, business_id TEXT, "
               "till_id TEXT NOT NULL, number TEXT NOT NULL, kind TEXT NOT NULL, supplier TEXT NOT "
               "NULL DEFAULT '', reference TEXT NOT NULL DEFAULT '', lines TEXT NOT NULL, "
               "cashier_id TEXT NOT NULL DEFAULT '', created_at DATETIME NOT NULL, updated_at "
               "DATETIME NOT NULL)");
    db.execute("CREATE INDEX IF NOT EXISTS idx_stock_documents_updated_at ON "
               "stock_documents(updated_at)");
    db.execute("CREATE TRIGGER IF NOT EXISTS stock_documents_never_updated BEFORE UPDATE ON "
               "stock_documents BEGIN SELECT RAISE(ABORT, 'un enregistrement des opérations ne "
               "se modifie pas'); END");
    db.execute("CREATE TRIGGER IF NOT EXISTS stock_documents_never_deleted BEFORE DELETE ON "
               "stock_documents BEGIN SELECT RAISE(ABORT, 'un enregistrement des opérations ne "
               "se supprime pas'); END");
    addColumnIfMissing(db, "sales", "mobile_money_operator", "TEXT");
    addColumnIfMissing(db, "sales", "mobile_money_reference", "TEXT");
    // Leaves out sales without a reference, which keeps the index small. A search with
    // `mobile_money_reference = ?` can still use it, since equality rules out NULL.
    db.execute("CREATE INDEX IF NOT EXISTS idx_sales_mobile_money_reference ON "
               "sales(mobile_money_reference) WHERE mobile_money_reference IS NOT NULL");
}

} // namespace

// Keep the versions ascending and add new steps at the end with a higher number. run() skips
// whatever is not above the highest recorded version, so a number slipped in below it, or an edit
// to a step already applied, never reaches an existing database.
const std::vector<Migration> &all()
{
    static const std::vector<Migration> list = {
        {1,
         [](DatabaseService &db) {
             // SQLite accepts a NOT NULL column on an existing table only with a default that is
             // not NULL; products already stored read 0.
             addColumnIfMissing(db, "products", "cost", "REAL NOT NULL default 0");
         }},
        {2,
         [](DatabaseService &db) {
             addColumnIfMissing(db, "sales", "mobile_money_number", "TEXT");
         }},
        {3, [](DatabaseService &db) { addColumnIfMissing(db, "businesses", "logo", "TEXT"); }},
        {4,
         [](DatabaseService &db) {
             addColumnIfMissing(db, "products", "business_id", "TEXT");
             addColumnIfMissing(db, "sales", "business_id", "TEXT");
         }},
        {5, [](DatabaseService &db) { addColumnIfMissing(db, "products", "image", "TEXT"); }},
        {6, addTills},
        {7, addStockMovements},
        {8, keepRecordsInsertOnly},
        {9, addHeldCarts},
        {10, addBarcodeIndex},
        {11, addRefunds},
        {12, addCustomers},
        {13, addCashSessions},
        {14, addStockDocumentsAndMobileMoney},
    };
    return list;
}

bool hasColumn(DatabaseService &db, std::string_view table, std::string_view column)
{
    const auto rows = db.query("SELECT name FROM pragma_table_info(?) WHERE name = ?",
                               {std::string(table), std::string(column)});
    return !rows.empty();
}

// Returns the version found before the work, not the one reached: a file at 9 gets steps 10 to 14
// and the result is 9, a new file gives 0, and one already up to date gives 14.
int run(DatabaseService &db)
{
    db.execute("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
    const auto rows = db.query("SELECT MAX(version) as version FROM schema_migrations");
    // MAX over an empty table still yields one row, holding NULL, which toInt() reads as 0, so
    // every step is applied.
    const int found = rows.empty() ? 0 : static_cast<int>(rows.front()["version"].toInt());
    for (const auto &migration : all()) {
        if (migration.version <= found) {
            continue;
        }
        // The step and its version row share one transaction, so a recorded version means that its
        // changes are in the file too. Each step has its own, and those already committed stay if
        // a later one fails.
        db.transaction([&] {
            // Another instance over the same file may have applied it since the read above.
            if (!db.query("SELECT version FROM schema_migrations WHERE version = ?",
                          {migration.version})
                     .empty()) {
                // Leaves the lambda only; the loop goes on to the next step.
                return;
            }
            migration.apply(db);
            db.execute("INSERT INTO schema_migrations(version) VALUES (?)", {migration.version});
        });
    }
    common::logger().info("Migrations SQLite créées avec succès version: " + std::to_string(found));
    return found;
}

} // namespace tilva::storage::migrations
