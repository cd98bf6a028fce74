#pragma once

#include "storage/DbValue.h"

#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace tilva::storage {

// One open SQLite file with its settings (WAL journal, synchronous=FULL, a 5 s busy timeout)
// and its cache of prepared statements keyed by SQL text. Every call takes the connection's
// lock, so calls from several threads run one after another; the lock is recursive so that a
// transaction can hold it while its own statements run.
class Connection final : public std::enable_shared_from_this<Connection>
{
public:
    // Opens (creating when missing) the file. Throws DatabaseError with SQLite's message.
    Connection(std::string handle, std::filesystem::path file);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const std::string &handle() const { return handle_; }
    const std::filesystem::path &file() const { return file_; }

    // Runs one statement to its end; rows it may return are dropped.
    ExecResult execute(std::string_view sql, const DbParams &params = {});
    // Runs one statement and answers its rows, in the order SQLite returns them.
    DbRows select(std::string_view sql, const DbParams &params = {});

    // What every call takes; a transaction holds it for its whole length.
    std::recursive_mutex &mutex() { return mutex_; }
    // Whether SQLite has a transaction open on this connection (read under the lock).
    bool inTransaction() const;

    // Statements kept prepared; the least recently used one is dropped beyond this.
    static constexpr std::size_t kStatementCacheSize = 128;

private:
    friend class Transaction;

    struct CachedStatement
    {
        std::string sql;
        sqlite3_stmt *statement = nullptr;
        std::size_t lastRowCount = 0;
    };

    sqlite3_stmt *prepare(std::string_view sql);
    void bind(sqlite3_stmt *statement, const DbParams &params);
    [[noreturn]] void fail(int rc) const;

    std::string handle_;
    std::filesystem::path file_;
    sqlite3 *db_ = nullptr;
    std::recursive_mutex mutex_;
    // Most recently used first; the index points into the list, whose nodes never move.
    std::list<CachedStatement> statements_;
    std::unordered_map<std::string_view, std::list<CachedStatement>::iterator> index_;
    // Nesting of Transaction on the thread that holds the lock.
    int transactionDepth_ = 0;
};

} // namespace tilva::storage
