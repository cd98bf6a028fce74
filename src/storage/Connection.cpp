#include "storage/Connection.h"

#include <simdjson.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tilva::storage {

namespace {

// Leaves a cached statement ready for its next use whatever way the call ends.
class ResetOnExit
{
public:
    explicit ResetOnExit(sqlite3_stmt *statement)
        : statement_(statement)
    {}
    ~ResetOnExit()
    {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    ResetOnExit(const ResetOnExit &) = delete;
    ResetOnExit &operator=(const ResetOnExit &) = delete;

private:
    sqlite3_stmt *statement_;
};

bool isBlank(const char *text, const char *end)
{
    for (; text < end; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != ';') {
            return false;
        }
    }
    return true;
}

// Most stored text is ASCII: eight bytes at a time settle it, and only text holding other
// bytes (the lines of a sale name their products, accents and all) goes through the library's
// check, which reads many bytes at a time but costs a call that short texts need not pay.
bool isUtf8(std::string_view text)
{
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ULL) {
            return simdjson::validate_utf8(text.substr(i));
        }
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            return simdjson::validate_utf8(text.substr(i));
        }
    }
    return true;
}

DbValue decode(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return DbValue(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return DbValue(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        std::string_view text(data ? data : "", data ? size : 0);
        if (!isUtf8(text)) {
            return DbValue();
        }
        return DbValue(std::string(text));
    }
    default:
        return DbValue();
    }
}

} // namespace

Connection::Connection(std::string handle, std::filesystem::path file)
    : handle_(std::move(handle))
    , file_(std::move(file))
{
    // The connection's own lock serialises every use, so SQLite's per-call mutex is not needed.
    const int flags
        = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DatabaseError("SQLite: " + message + " (" + file_.string() + ")", rc);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        // Reading the journal mode also proves the file is a database.
        select("PRAGMA journal_mode=WAL");
        execute("PRAGMA synchronous=FULL");
        // Reading pages through a memory map spares a pread and a copy per page: the first
        // figures of a shop with a long history read tens of thousands of rows in index order.
        // 256 MB holds the pages those reads touch without the whole file showing as resident.
        select("PRAGMA mmap_size=268435456");
    } catch (...) {
        for (auto &cached : statements_) {
            sqlite3_finalize(cached.statement);
        }
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

Connection::~Connection()
{
    for (auto &cached : statements_) {
        sqlite3_finalize(cached.statement);
    }
    sqlite3_close_v2(db_);
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

void Connection::fail(int rc) const
{
    throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_),
                        rc != SQLITE_OK ? rc : sqlite3_extended_errcode(db_));
}

sqlite3_stmt *Connection::prepare(std::string_view sql)
{
    if (const auto it = index_.find(sql); it != index_.end()) {
        if (it->second != statements_.begin()) {
            statements_.splice(statements_.begin(), statements_, it->second);
        }
        return it->second->statement;
    }
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
        throw DatabaseError("SQLite: statement too long", SQLITE_TOOBIG);
    }
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
    const char *end = sql.data() + sql.size();
    if (tail && !isBlank(tail, end)) {
        // Only comments may follow; a second statement would silently not run.
        sqlite3_stmt *next = nullptr;
        rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &next, nullptr);
        const bool another = rc != SQLITE_OK || next != nullptr;
        sqlite3_finalize(next);
        if (another) {
            sqlite3_finalize(statement);
            throw DatabaseError("SQLite: only one statement per call is supported", SQLITE_MISUSE);
        }
    }
    if (!statement) {
        // Empty text or only comments: nothing to run.
        return nullptr;
    }
    if (statements_.size() >= kStatementCacheSize) {
        index_.erase(statements_.back().sql);
        sqlite3_finalize(statements_.back().statement);
        statements_.pop_back();
    }
    statements_.push_front(CachedStatement{std::string(sql), statement});
    index_.emplace(statements_.front().sql, statements_.begin());
    return statement;
}

void Connection::bind(sqlite3_stmt *statement, const DbParams &params)
{
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Json &value = params[i];
        const int index = static_cast<int>(i + 1);
        int rc = SQLITE_OK;
        switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            rc = sqlite3_bind_null(statement, index);
            break;
        case Json::value_t::string: {
            const auto &text = value.get_ref<const std::string &>();
            // The parameters outlive the step, and bindings are cleared before the call returns.
            rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                                     SQLITE_UTF8);
            break;
        }
        case Json::value_t::number_integer:
            rc = sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            rc = number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                     ? sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(number))
                     : sqlite3_bind_double(statement, index, static_cast<double>(number));
            break;
        }
        case Json::value_t::number_float:
            rc = sqlite3_bind_double(statement, index, value.get<double>());
            break;
        default: {
            // true, false, lists and objects are stored as their JSON text.
            const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
            rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            fail(rc);
        }
    }
}

ExecResult Connection::execute(std::string_view sql, const DbParams &params)
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt *statement = prepare(sql);
    if (!statement) {
        return {};
    }
    ResetOnExit reset(statement);
    bind(statement, params);
    const auto before = sqlite3_total_changes64(db_);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
    }
    if (rc != SQLITE_DONE) {
        fail(rc);
    }
    ExecResult result;
    // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE; a statement that
    // changed nothing (CREATE, PRAGMA, ...) must not report an earlier one's count.
    if (sqlite3_total_changes64(db_) != before) {
        result.rowsAffected = sqlite3_changes64(db_);
    }
    result.lastInsertId = sqlite3_last_insert_rowid(db_);
    return result;
}

DbRows Connection::select(std::string_view sql, const DbParams &params)
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt *statement = prepare(sql);
    if (!statement) {
        return {};
    }
    ResetOnExit reset(statement);
    bind(statement, params);
    DbRows rows;
    // A repeated query usually answers about as many rows as last time.
    std::size_t &expected = statements_.front().lastRowCount;
    rows.reserve(std::min<std::size_t>(expected, 4096));
    // Read after the first step: a schema change re-prepares the statement there, and
    // "SELECT *" may then name other columns.
    std::shared_ptr<const std::vector<std::string>> columns;
    int count = 0;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!columns) {
            count = sqlite3_column_count(statement);
            auto names = std::make_shared<std::vector<std::string>>();
            names->reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                const char *name = sqlite3_column_name(statement, i);
                names->emplace_back(name ? name : "");
            }
            columns = std::move(names);
        }
        std::vector<DbValue> values;
        values.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            values.push_back(decode(statement, i));
        }
        rows.emplace_back(columns, std::move(values));
    }
    if (rc != SQLITE_DONE) {
        fail(rc);
    }
    expected = rows.size();
    return rows;
}

} // namespace tilva::storage
