#pragma once

#include "LogCapture.h"
#include "storage/DatabaseService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tilva::storage::test {

// Each test gets a fresh data folder with its own database service over it (not yet
// initialised: the first repository call or ready() does that), and may capture the logger's
// lines.
class StorageTest : public ::testing::Test
{
protected:
    // Made before the fixture's members, which may take the database.
    StorageTest();
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path &dataDir() const { return dir_; }
    std::filesystem::path dbFile() const { return dir_ / "tilva.db"; }
    DatabaseService &database() { return *database_; }

    // Captures, afresh, every line written at `level` or above from now on.
    void captureLog(common::LogLevel level = common::LogLevel::Debug);
    std::vector<std::string> logLines() const;
    // Lines starting with that text.
    int countLines(std::string_view prefix) const;

private:
    std::filesystem::path dir_;
    std::unique_ptr<DatabaseService> database_;
    std::optional<tilva::testing::LogCapture> log_;
};

// A plain sqlite3 connection, independent of the code under test, to build databases by hand
// and look at what was really stored.
class RawDb
{
public:
    explicit RawDb(const std::filesystem::path &file);
    ~RawDb();
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    void exec(const std::string &sql);
    // The first column of every row, as text ("NULL" for NULL).
    std::vector<std::string> column(const std::string &sql);
    std::string scalar(const std::string &sql);
    std::vector<std::string> columnsOf(const std::string &table);

    sqlite3 *handle() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

} // namespace tilva::storage::test
