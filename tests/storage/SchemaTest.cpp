/*
 * Checks the SQLite file that DatabaseService leaves behind after a start: in an empty folder,
 * over older files, and when a migration fails midway. A test that needs a starting file builds it
 * by hand through RawDb, closes it, calls start(), then reads the result back through RawDb, so
 * the service's own code does not vouch for itself. Column lists are compared in order, and SQLite
 * puts a column added by ALTER TABLE last, so a fresh table and an upgraded one can hold the same
 * columns in different orders. A new migration changes the expected version lists too.
 */
#include "StorageTestSupport.h"

namespace tilva::storage::test {

namespace {

using Names = std::vector<std::string>;

// The order a new database has. An upgraded file ends in cost, business_id, image instead, so the
// tests on old files spell out their own list rather than use this one.
const Names kProducts
    = {"id",         "name",      "price",      "stock", "category", "barcode",    "created_at",
       "updated_at", "synced_at", "is_deleted", "image", "cost",     "business_id"};
// In a new database mobile_money_number sits right after payment_method; in an upgraded one it
// comes after is_deleted, because it was added to an existing table.
const Names kSales = {"id",
                      "total",
                      "items",
                      "cashier_id",
                      "customer_name",
                      "customer_phone",
                      "payment_method",
                      "mobile_money_number",
                      "created_at",
                      "updated_at",
                      "synced_at",
                      "is_deleted",
                      "business_id",
                      "number",
                      "till_id",
                      "customer_id",
                      "due_date",
                      "approved_by",
                      "session_id",
                      "mobile_money_operator",
                      "mobile_money_reference"};
// Serves for new and upgraded files alike: the old schema has no cashiers table, so a start
// creates it whole and the order cannot differ.
const Names kCashiers = {"id",         "username",    "password_hash", "name",     "email",
                         "role",       "business_id", "permissions",   "pin_code", "created_at",
                         "updated_at", "synced_at",   "is_deleted"};
const Names kBusinesses
    = {"id",   "name",    "address",    "phone",      "email",     "registre_commerce",
       "logo", "user_id", "created_at", "updated_at", "synced_at", "is_deleted"};
const Names kSyncQueue
    = {"id", "table_name", "record_id", "operation", "data", "created_at", "synced"};

// The tables as they were before any migration existed.
const char *kOldSchema = R"(
CREATE TABLE products (id TEXT PRIMARY KEY, name TEXT NOT NULL, price REAL NOT NULL,
    stock INTEGER NOT NULL, category TEXT, barcode TEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP, updated_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    synced_at DATETIME, is_deleted BOOLEAN DEFAULT FALSE);
CREATE TABLE sales (id TEXT PRIMARY KEY, total REAL NOT NULL, items TEXT NOT NULL,
    cashier_id TEXT, customer_name TEXT, customer_phone TEXT, payment_method TEXT DEFAULT 'cash',
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP, updated_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    synced_at DATETIME, is_deleted BOOLEAN DEFAULT FALSE);
CREATE TABLE businesses (id TEXT PRIMARY KEY, name TEXT NOT NULL, address TEXT, phone TEXT,
    email TEXT, registre_commerce TEXT, user_id TEXT NOT NULL,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP, updated_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    synced_at DATETIME, is_deleted BOOLEAN DEFAULT FALSE);
INSERT INTO products (id, name, price, stock) VALUES ('prod_1', 'Savon', 250, 10);
)";

class SchemaTest : public StorageTest
{
protected:
    // A start of the application: a service of its own over the folder, initialised.
    void start()
    {
        // The previous service is destroyed before the next one is built. With the assignment
        // alone, the new service would be constructed while the old one still lived over the same
        // file, which is not what a restart looks like.
        started.reset();
        started = std::make_unique<DatabaseService>(dataDir());
        started->ready();
    }

    Names recordedVersions()
    {
        // The versions come back as text but are sorted by SQLite as numbers, so "10" follows "9"
        // and not "1".
        RawDb raw(dbFile());
        return raw.column("SELECT version FROM schema_migrations ORDER BY version");
    }

    std::unique_ptr<DatabaseService> started;
};

TEST_F(SchemaTest, NewDatabaseHasTheWholeSchema)
{
    captureLog(common::LogLevel::Info);
    start();
    ASSERT_TRUE(std::filesystem::exists(dbFile()));
    RawDb raw(dbFile());
    // The rowid order of sqlite_master is the order of creation, so this also pins the sequence in
    // which tables are made. The name filter drops SQLite's internal tables.
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                         "'sqlite_%' ORDER BY rowid"),
              (Names{"products",       "sales",          "cashiers",
                     "businesses",     "sync_queue",     "schema_migrations",
                     "tills",          "till_counters",  "stock_movements",
                     "counter_raises", "held_carts",     "held_cart_deletions",
                     "refunds",        "customers",      "customer_payments",
                     "cash_sessions",  "cash_movements", "cash_corrections",
                     "z_reprints",     "stock_documents"}));
    EXPECT_EQ(raw.columnsOf("products"), kProducts);
    EXPECT_EQ(raw.columnsOf("sales"), kSales);
    EXPECT_EQ(raw.columnsOf("cashiers"), kCashiers);
    EXPECT_EQ(raw.columnsOf("businesses"), kBusinesses);
    EXPECT_EQ(raw.columnsOf("sync_queue"), kSyncQueue);
    EXPECT_EQ(raw.columnsOf("schema_migrations"), (Names{"version"}));
    // One string per column: type, NOT NULL flag, default. For example price gives "REAL 1 -" and
    // cost gives "REAL 1 0". IFNULL is needed because joining a NULL default would turn the whole
    // string into NULL. The id column shows 0 since a TEXT primary key is not NOT NULL by itself
    // in SQLite.
    EXPECT_EQ(raw.column("SELECT type || ' ' || \"notnull\" || ' ' || IFNULL(dflt_value, '-') "
                         "FROM pragma_table_info('products') ORDER BY cid"),
              (Names{"TEXT 0 -", "TEXT 1 -", "REAL 1 -", "INTEGER 1 -", "TEXT 0 -", "TEXT 0 -",
                     "DATETIME 0 CURRENT_TIMESTAMP", "DATETIME 0 CURRENT_TIMESTAMP", "DATETIME 0 -",
                     "BOOLEAN 0 FALSE", "TEXT 0 -", "REAL 1 0", "TEXT 0 -"}));
    // Renders an index as its name and its columns in key order, such as
    // idx_stock_movements_product(product_id,delta). Indexes that SQLite makes for its own
    // constraints have no idx_ prefix and stay out.
    EXPECT_EQ(raw.column("SELECT m.name || '(' || (SELECT group_concat(name, ',') FROM "
                         "pragma_index_info(m.name)) || ')' FROM sqlite_master m WHERE "
                         "m.type = 'index' AND m.name LIKE 'idx_%' ORDER BY m.rowid"),
              (Names{"idx_products_category(category)",
                     "idx_products_stock(stock)",
                     "idx_products_name(name)",
                     "idx_sales_created_at(created_at)",
                     "idx_sales_cashier_id(cashier_id)",
                     "idx_cashiers_email(email)",
                     "idx_businesses_user_id(user_id)",
                     "idx_sync_queue_synced(synced)",
                     "idx_sync_queue_table_record(table_name,record_id)",
                     "idx_tills_updated_at(updated_at)",
                     "idx_stock_movements_product(product_id,delta)",
                     "idx_stock_movements_updated_at(updated_at)",
                     "idx_counter_raises_created_at(created_at)",
                     "idx_stock_movements_kind_created_at(kind,created_at)",
                     "idx_held_carts_current(till_id,user_id)",
                     "idx_products_business_barcode(business_id,barcode)",
                     "idx_refunds_sale(sale_id)",
                     "idx_refunds_created_at(created_at)",
                     "idx_refunds_updated_at(updated_at)",
                     "idx_refunds_number(number)",
                     "idx_customers_business(business_id,phone_key)",
                     "idx_customers_updated_at(updated_at)",
                     "idx_customer_payments_customer(customer_id)",
                     "idx_customer_payments_created_at(created_at)",
                     "idx_customer_payments_updated_at(updated_at)",
                     "idx_sales_customer_id(customer_id)",
                     "idx_cash_sessions_one_open(till_id)",
                     "idx_cash_sessions_updated_at(updated_at)",
                     "idx_cash_movements_session(session_id)",
                     "idx_cash_movements_updated_at(updated_at)",
                     "idx_cash_corrections_session(session_id)",
                     "idx_cash_corrections_updated_at(updated_at)",
                     "idx_sales_session(session_id)",
                     "idx_stock_documents_updated_at(updated_at)",
                     "idx_sales_mobile_money_reference(mobile_money_reference)"}));

    EXPECT_EQ(recordedVersions(),
              (Names{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}));
    // The version logged is the one found before migrating: 0 here although 14 are recorded by the
    // end. The whole list is compared, so one more line at Info or above fails the test.
    EXPECT_EQ(logLines(), (Names{"[INFO] Tables SQLite créées avec succès",
                                 "[INFO] Migrations SQLite créées avec succès version: 0"}));
}

TEST_F(SchemaTest, OldDatabaseGainsExactlyTheMissingColumns)
{
    {
        // The inner scope closes this connection before the service opens the file.
        RawDb raw(dbFile());
        raw.exec(kOldSchema);
    }
    start();
    RawDb raw(dbFile());
    EXPECT_EQ(raw.columnsOf("products"),
              (Names{"id", "name", "price", "stock", "category", "barcode", "created_at",
                     "updated_at", "synced_at", "is_deleted", "cost", "business_id", "image"}));
    EXPECT_EQ(raw.columnsOf("sales"), (Names{"id",
                                             "total",
                                             "items",
                                             "cashier_id",
                                             "customer_name",
                                             "customer_phone",
                                             "payment_method",
                                             "created_at",
                                             "updated_at",
                                             "synced_at",
                                             "is_deleted",
                                             "mobile_money_number",
                                             "business_id",
                                             "number",
                                             "till_id",
                                             "customer_id",
                                             "due_date",
                                             "approved_by",
                                             "session_id",
                                             "mobile_money_operator",
                                             "mobile_money_reference"}));
    EXPECT_EQ(raw.columnsOf("businesses"),
              (Names{"id", "name", "address", "phone", "email", "registre_commerce", "user_id",
                     "created_at", "updated_at", "synced_at", "is_deleted", "logo"}));
    EXPECT_EQ(raw.columnsOf("cashiers"), kCashiers);
    // The row inserted by the old schema had no cost, so it takes the default of the new column. A
    // REAL column renders 0 as "0.0", and business_id, which has no default, stays NULL.
    EXPECT_EQ(raw.scalar("SELECT cost || ' ' || IFNULL(business_id, 'NULL') FROM products"),
              "0.0 NULL");
    // The same value read through the service must arrive as a number, not as text.
    const auto rows = started->query("SELECT cost FROM products");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0]["cost"].isNumber());
    EXPECT_EQ(rows[0]["cost"].toDouble(), 0.0);
    EXPECT_EQ(recordedVersions(),
              (Names{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}));
}

// Here products already has cost, yet nothing records that a migration ran. Adding the column
// blindly would fail with a duplicate column, so the start has to look at the table first, and
// still record the version. The result must equal that of the plain old file.
TEST_F(SchemaTest, DatabaseWithCostButNoMigrationRecordsOpens)
{
    {
        RawDb raw(dbFile());
        raw.exec(kOldSchema);
        raw.exec("ALTER TABLE products ADD COLUMN cost REAL NOT NULL default 0");
    }
    ASSERT_NO_THROW(start());
    RawDb raw(dbFile());
    EXPECT_EQ(raw.columnsOf("products"),
              (Names{"id", "name", "price", "stock", "category", "barcode", "created_at",
                     "updated_at", "synced_at", "is_deleted", "cost", "business_id", "image"}));
    EXPECT_EQ(recordedVersions(),
              (Names{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}));
}

TEST_F(SchemaTest, SecondStartAppliesNothing)
{
    start();
    // ALTER TABLE rewrites the CREATE statement that SQLite stores, so comparing these texts
    // reveals an added column as well as a new table or index.
    const auto schemaBefore = RawDb(dbFile()).column("SELECT sql FROM sqlite_master ORDER BY name");
    captureLog(common::LogLevel::Info);
    start();
    EXPECT_EQ(RawDb(dbFile()).column("SELECT sql FROM sqlite_master ORDER BY name"), schemaBefore);
    EXPECT_EQ(recordedVersions(),
              (Names{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}));
    // The capture began after the first start, so this line can come from the second one alone,
    // which found version 14 already in place.
    EXPECT_EQ(countLines("[INFO] Migrations SQLite créées avec succès version: 14"), 1);
}

TEST_F(SchemaTest, FailedMigrationLeavesNoChangeWithoutItsRecord)
{
    // Migration 4's check is exact, so an upper-case BUSINESS_ID column makes its second
    // ALTER fail with a duplicate column, after the first one has changed products.
    {
        RawDb raw(dbFile());
        raw.exec(kOldSchema);
        // Records 1 to 3 make migration 4 the first to run, and the columns cost,
        // mobile_money_number and logo are put in by hand to match a file that far along. SQLite
        // ignores case in column names, which is why BUSINESS_ID collides with business_id.
        raw.exec("ALTER TABLE products ADD COLUMN cost REAL NOT NULL default 0;"
                 "ALTER TABLE sales ADD COLUMN mobile_money_number TEXT;"
                 "ALTER TABLE businesses ADD COLUMN logo TEXT;"
                 "ALTER TABLE sales ADD COLUMN BUSINESS_ID TEXT;"
                 "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY);"
                 "INSERT INTO schema_migrations VALUES (1), (2), (3);");
    }
    captureLog(common::LogLevel::Error);
    // The second pass starts from the file that the first one left, so it shows that a failed
    // start can be repeated and ends in the same error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            start();
            ADD_FAILURE() << "no failure";
        } catch (const DatabaseError &error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("duplicate column name: business_id"));
        }
    }
    const auto lines = logLines();
    // One line per attempt. The assertion stops the test here on a wrong count, since lines[0] is
    // read next.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], ::testing::StartsWith("[ERROR] Échec de l'initialisation de la base de "
                                                "données SQL SQLite: duplicate column name"));
    RawDb raw(dbFile());
    // No business_id in products: the ALTER that had succeeded was rolled back with the one that
    // failed. Versions still end at 3, so a change and its record are kept or dropped together.
    EXPECT_EQ(raw.columnsOf("products"),
              (Names{"id", "name", "price", "stock", "category", "barcode", "created_at",
                     "updated_at", "synced_at", "is_deleted", "cost"}));
    EXPECT_EQ(recordedVersions(), (Names{"1", "2", "3"}));
}

} // namespace

} // namespace tilva::storage::test
