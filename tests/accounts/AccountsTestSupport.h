#pragma once

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::accounts::test {

// A fresh data folder (tilva.db and local-storage.json) for each test, and the logger's lines.
class AccountsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path storeFile() const { return dir_ / "local-storage.json"; }
    // The raw text stored under "tilva_session", empty when absent.
    std::string storedSessionText() const;
    void storeSessionText(const std::string &text);

    void captureLog();
    std::vector<std::string> logLines() const;
    bool logged(std::string_view line) const;

    std::filesystem::path dir_;

private:
    std::optional<tilva::testing::LogCapture> log_;
};

} // namespace tilva::accounts::test
