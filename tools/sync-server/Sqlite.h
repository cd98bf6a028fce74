#pragma once

#include "SyncStore.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tilva::syncserver {

class SqliteError : public StoreError
{
public:
    using StoreError::StoreError;
};

// The file is locked by another writer for longer than the busy timeout: worth trying again.
class SqliteBusy : public StoreUnavailable
{
public:
    using StoreUnavailable::StoreUnavailable;
};

// One open connection; closed with the object.
class Database
{
public:
    explicit Database(const std::string &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs fixed SQL text that takes no values.
    void exec(const char *sql);
    int changes() const;
    sqlite3 *handle() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

// A prepared statement; values are bound, never written into the SQL text.
class Statement
{
public:
    Statement(Database &db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // The text is not copied: it must stay alive and unchanged until the next reset().
    void bind(int index, std::string_view text);
    void bind(int index, std::int64_t value);
    // True while a row is available; false once the statement is done.
    bool step();
    void reset();

    std::string columnText(int column) const;
    // The column's text without a copy; valid until the next step() or reset().
    std::string_view columnView(int column) const;
    std::int64_t columnInt64(int column) const;
    bool columnIsNull(int column) const;

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// BEGIN IMMEDIATE on creation; rolled back unless commit() was called.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Database &db_;
    bool done_ = false;
};

} // namespace tilva::syncserver
