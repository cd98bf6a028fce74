#include "AccountsTestSupport.h"

#include "storage/DatabaseServiceFactory.h"
#include "storage/LocalStorage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace tilva::accounts::test {

void AccountsTest::SetUp()
{
    storage::DatabaseServiceFactory::reset();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char &c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    std::string pattern
        = std::filesystem::temp_directory_path() / ("tilva-acc-" + name + "-XXXXXX");
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    setenv("TILVA_DATA_DIR", dir_.c_str(), 1);
    captureLog();
}

void AccountsTest::TearDown()
{
    storage::DatabaseServiceFactory::reset();
    common::logger().setSink({});
    common::logger().setLevel(common::LogLevel::Warn);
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
    {
        std::lock_guard lock(logMutex_);
        lines_.clear();
    }
    common::logger().setLevel(common::LogLevel::Debug);
    common::logger().setSink([this](common::LogLevel, const std::string &line) {
        std::lock_guard lock(logMutex_);
        lines_.push_back(line);
    });
}

std::vector<std::string> AccountsTest::logLines() const
{
    std::lock_guard lock(logMutex_);
    return lines_;
}

bool AccountsTest::logged(std::string_view line) const
{
    const std::vector<std::string> lines = logLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string &l) { return l.starts_with(line); });
}

} // namespace tilva::accounts::test
