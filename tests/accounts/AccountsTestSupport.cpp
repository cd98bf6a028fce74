/*
 * Gives a test its own temporary folder and a database service on it, made in the constructor and
 * dropped in TearDown. The session helpers build a storage object on the same file at each call,
 * so they keep no copy of their own. Log capture starts in SetUp, and calling captureLog again
 * replaces the running capture.
 */
#include "AccountsTestSupport.h"

#include "storage/LocalStorage.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace tilva::accounts::test {

AccountsTest::AccountsTest()
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char &c : name) {
        // Names of parameterised tests contain a slash, which would split the folder's path.
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    std::string pattern
        = std::filesystem::temp_directory_path() / ("tilva-acc-" + name + "-XXXXXX");
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    database_ = std::make_unique<storage::DatabaseService>(dir_);
}

void AccountsTest::SetUp()
{
    captureLog();
}

void AccountsTest::TearDown()
{
    // The database service goes before its folder is deleted. The error code keeps a failed
    // removal from throwing.
    database_.reset();
    log_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string AccountsTest::storedSessionText() const
{
    return storage::LocalStorage(storeFile()).getItem("tilva_session").value_or("");
}

void AccountsTest::storeSessionText(const std::string &text)
{
    storage::LocalStorage(storeFile()).setItem("tilva_session", text);
}

void AccountsTest::captureLog()
{
    log_.emplace(common::LogLevel::Debug);
}

std::vector<std::string> AccountsTest::logLines() const
{
    return log_ ? log_->lines() : std::vector<std::string>();
}

bool AccountsTest::logged(std::string_view line) const
{
    return log_ && log_->has(line);
}

} // namespace tilva::accounts::test
