/*
 * Backs the storage tests with a throwaway data folder, a database service over it, and a plain
 * SQLite connection that bypasses that service. The fixture's constructor creates the folder
 * before the service that works in it, and TearDown releases them in the opposite order. Log
 * capture starts only on request, so the log queries answer with nothing until then. Failures
 * while setting up or running SQL by hand surface as std::runtime_error.
 */
#include "StorageTestSupport.h"

#include <sqlite3.h>

#include <cctype>
#include <stdexcept>

namespace tilva::storage::test {

StorageTest::StorageTest()
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterised test names contain '/', which would split the path: "Case/1" gives the pattern
    // "tilva-Case_1-XXXXXX".
    for (auto &c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    std::string pattern = (std::filesystem::temp_directory_path() / ("tilva-" + name + "-XXXXXX"));
    // mkdtemp overwrites the six X's in place, so `pattern` holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    database_ = std::make_unique<DatabaseService>(dir_);
}

void StorageTest::SetUp() {}

void StorageTest::TearDown()
{
    // The service goes before its folder is deleted, and before the capture, which can still
    // record lines written during its shutdown.
    database_.reset();
    log_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void StorageTest::captureLog(common::LogLevel level)
{
    // emplace destroys an earlier capture before building the new one, so the old destructor
    // cannot clear the new sink.
    log_.emplace(level);
}

std::vector<std::string> StorageTest::logLines() const
{
    return log_ ? log_->lines() : std::vector<std::string>();
}

int StorageTest::countLines(std::string_view prefix) const
{
    return log_ ? log_->countStartingWith(prefix) : 0;
}

RawDb::RawDb(const std::filesystem::path &file)
{
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Waits up to 5 seconds for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
}

RawDb::~RawDb()
{
    sqlite3_close(db_);
}

void RawDb::exec(const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

std::vector<std::string> RawDb::column(const std::string &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    std::vector<std::string> values;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto *text = sqlite3_column_text(statement, 0);
        values.emplace_back(text ? reinterpret_cast<const char *>(text) : "NULL");
    }
    // Finalised before the result check, so the statement is released on the error path too.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    return values;
}

std::string RawDb::scalar(const std::string &sql)
{
    const auto values = column(sql);
    // No row and a NULL value give the same "NULL".
    return values.empty() ? "NULL" : values.front();
}

std::vector<std::string> RawDb::columnsOf(const std::string &table)
{
    return column("SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
}

} // namespace tilva::storage::test
