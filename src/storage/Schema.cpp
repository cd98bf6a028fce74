/*
 * Holds the local database's table and index definitions as SQL text and runs them in order
 * against a database service. Two function-local lists own the order, and create walks the tables
 * first because an index can only be made on a table that exists. Existing tables are left as they
 * are, whatever their columns.
 */
#include "storage/Schema.h"

#include "common/Logger.h"
#include "storage/DatabaseService.h"

#include <string>

namespace tilva::storage::schema {

// Since IF NOT EXISTS skips a table that is already there, a column added to this text reaches new
// databases only; an existing file needs its own ALTER TABLE.
const std::vector<std::string_view> &tableStatements()
{
    // The views point at string literals, which live as long as the program. In the SQL, the
    // updated_at default applies only when an insert omits the column; an UPDATE must set it
    // itself. UNIQUE on username still admits several rows whose username is NULL.
    static const std::vector<std::string_view> statements = {
        R"(CREATE TABLE IF NOT EXISTS products (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    price REAL NOT NULL,
    stock INTEGER NOT NULL,
    category TEXT,
    barcode TEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    synced_at DATETIME,
    is_deleted BOOLEAN DEFAULT FALSE,
    image TEXT
))",
        R"(CREATE TABLE IF NOT EXISTS sales (
    id TEXT PRIMARY KEY,
    total REAL NOT NULL,
    items TEXT NOT NULL,
    cashier_id TEXT,
    customer_name TEXT,
    customer_phone TEXT,
    payment_method TEXT DEFAULT 'cash',
    mobile_money_number TEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    synced_at DATETIME,
    is_deleted BOOLEAN DEFAULT FALSE
))",
        R"(CREATE TABLE IF NOT EXISTS cashiers (
    id TEXT PRIMARY KEY,
    username TEXT UNIQUE,
    password_hash TEXT,
    name TEXT NOT NULL,
    email TEXT,
    role TEXT DEFAULT 'cashier',
    business_id TEXT,
    permissions TEXT,
    pin_code TEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    synced_at DATETIME,
    is_deleted BOOLEAN DEFAULT FALSE
))",
        R"(CREATE TABLE IF NOT EXISTS businesses (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    address TEXT,
    phone TEXT,
    email TEXT,
    registre_commerce TEXT,
    logo TEXT,
    user_id TEXT NOT NULL,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    synced_at DATETIME,
    is_deleted BOOLEAN DEFAULT FALSE
))",
        R"(CREATE TABLE IF NOT EXISTS sync_queue (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    table_name TEXT NOT NULL,
    record_id TEXT NOT NULL,
    operation TEXT NOT NULL,
    data TEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    synced BOOLEAN DEFAULT FALSE
))",
    };
    return statements;
}

const std::vector<std::string_view> &indexStatements()
{
    // The last two literals have no comma between them and join into one statement. Its index
    // leads with table_name, so it serves lookups by table, or by table and record together.
    static const std::vector<std::string_view> statements = {
        "CREATE INDEX IF NOT EXISTS idx_products_category ON products(category)",
        "CREATE INDEX IF NOT EXISTS idx_products_stock ON products(stock)",
        "CREATE INDEX IF NOT EXISTS idx_products_name ON products(name)",
        "CREATE INDEX IF NOT EXISTS idx_sales_created_at ON sales(created_at)",
        "CREATE INDEX IF NOT EXISTS idx_sales_cashier_id ON sales(cashier_id)",
        "CREATE INDEX IF NOT EXISTS idx_cashiers_email ON cashiers(email)",
        "CREATE INDEX IF NOT EXISTS idx_businesses_user_id ON businesses(user_id)",
        "CREATE INDEX IF NOT EXISTS idx_sync_queue_synced ON sync_queue(synced)",
        "CREATE INDEX IF NOT EXISTS idx_sync_queue_table_record ON sync_queue(table_name, "
        "record_id)",
    };
    return statements;
}

void create(DatabaseService &db)
{
    // An exception from execute ends the whole run, so later statements and the success message
    // are skipped.
    for (const auto statement : tableStatements()) {
        db.execute(std::string(statement));
    }
    for (const auto statement : indexStatements()) {
        db.execute(std::string(statement));
    }
    common::logger().info("Tables SQLite créées avec succès");
}

} // namespace tilva::storage::schema
