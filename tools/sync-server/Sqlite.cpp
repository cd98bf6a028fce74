/*
 * Wraps the SQLite C API in objects that own a connection, a prepared statement or an open
 * transaction, and turns error codes into exceptions. A Statement keeps the raw handle of its
 * Database, so the Database must outlive it. Values go in by bind(), step() runs the query,
 * columns are read while a row is current, and reset() readies the statement for new values.
 */
#include "Sqlite.h"

#include <sqlite3.h>

namespace tilva::syncserver {

namespace {

[[noreturn]] void fail(sqlite3 *db, std::string_view what)
{
    std::string message(what);
    message += ": ";
    message += db ? sqlite3_errmsg(db) : "mémoire insuffisante";
    // Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT, 517, masks to
    // 5, SQLITE_BUSY.
    const int code = db ? (sqlite3_errcode(db) & 0xff) : SQLITE_NOMEM;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        throw SqliteBusy(message);
    }
    throw SqliteError(message);
}

} // namespace

Database::Database(const std::string &path)
{
    const int rc = sqlite3_open_v2(
        path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    if (rc != SQLITE_OK) {
        std::string message = "Impossible d'ouvrir la base " + path + ": ";
        message += db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // A failed open can still leave a handle, and the destructor does not run when the
        // constructor throws. The message is built first because it reads from that handle.
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

Database::~Database()
{
    // Statements are owned by RAII objects that die first, so close cannot be busy.
    sqlite3_close(db_);
}

void Database::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        const int code = sqlite3_errcode(db_) & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            throw SqliteBusy("Erreur SQLite: " + message);
        }
        throw SqliteError("Erreur SQLite: " + message);
    }
}

// An upsert whose WHERE clause turns the update down counts as 0, which lets store() add up only
// the rows written.
int Database::changes() const
{
    return sqlite3_changes(db_);
}

Statement::Statement(Database &db, const char *sql)
    : db_(db.handle())
{
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        fail(db_, "Préparation de la requête impossible");
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

// Indexes start at 1, and a view with a null data pointer binds NULL rather than empty text.
void Statement::bind(int index, std::string_view text)
{
    if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8)
        != SQLITE_OK) {
        fail(db_, "Liaison d'une valeur impossible");
    }
}

void Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        fail(db_, "Liaison d'une valeur impossible");
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(db_, "Erreur SQLite");
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    // sqlite3_reset() keeps the bindings, so they are cleared here to drop pointers to the
    // caller's texts.
    sqlite3_clear_bindings(stmt_);
}

std::string Statement::columnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    // Asked after the text, since fetching it may convert the value and change its byte count.
    const int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

std::string_view Statement::columnView(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view();
}

std::int64_t Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::columnIsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Transaction::Transaction(Database &db)
    : db_(db)
{
    // Takes the write lock at once, so a busy store shows up here and not midway through the
    // writes.
    db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!done_) {
        // Bypasses exec(), whose exception would end the process if thrown from a destructor.
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit()
{
    db_.exec("COMMIT");
    // Reached only if COMMIT succeeded; otherwise the destructor still rolls back.
    done_ = true;
}

} // namespace tilva::syncserver
