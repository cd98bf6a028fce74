#pragma once

#include "LogCapture.h"
#include "accounts/HybridSessionService.h"
#include "storage/DatabaseService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::accounts::test {

// A fresh data folder (tilva.db and local-storage.json) for each test, its database service,
// and the logger's lines.
class AccountsTest : public ::testing::Test
{
protected:
    // Made before the fixture's members, which may take the database.
    AccountsTest();
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path storeFile() const { return dir_ / "local-storage.json"; }
    // The session store of the test's folder.
    HybridSessionService sessions() const
    {
        return HybridSessionService(storage::LocalStorage(storeFile()));
    }
    // The raw text stored under "tilva_session", empty when absent.
    std::string storedSessionText() const;
    void storeSessionText(const std::string &text);

    void captureLog();
    std::vector<std::string> logLines() const;
    bool logged(std::string_view line) const;

    storage::DatabaseService &database() { return *database_; }

    std::filesystem::path dir_;

private:
    std::unique_ptr<storage::DatabaseService> database_;
    std::optional<tilva::testing::LogCapture> log_;
};

} // namespace tilva::accounts::test
