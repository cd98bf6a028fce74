/*
 * Gives each use case test its own temporary folder and database, with the real repositories on
 * top and an image service that only records its calls. SetUp builds the database service first
 * and hands it to each repository, and TearDown releases them in the opposite direction before
 * deleting the folder. The query helpers read the database directly, so a test can check what was
 * stored without going through the repository it is testing.
 */
#include "UseCaseTestSupport.h"

#include "domain/Identifiers.h"

#include <cctype>
#include <stdexcept>

namespace tilva::domain::test {

std::string RecordingImageService::saveImage(const std::string &value)
{
    // The lock covers the list of calls, so images may be saved or deleted from several threads
    // while a test reads it.
    std::lock_guard lock(mutex_);
    calls_.push_back("save " + value);
    return "stored:" + value;
}

void RecordingImageService::deleteImage(const std::string &value) noexcept
{
    std::lock_guard lock(mutex_);
    calls_.push_back("delete " + value);
}

// Returns a copy made under the lock, which stays unchanged if more calls arrive.
std::vector<std::string> RecordingImageService::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

void UseCaseTest::SetUp()
{
    // The test's name goes into the folder's name to make it recognisable. Characters such as the
    // "/" of parameterised tests are replaced, since they would split the path.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char &c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    std::string pattern = std::filesystem::temp_directory_path() / ("tilva-uc-" + name + "-XXXXXX");
    // mkdtemp replaces the XXXXXX in place, hence the writable buffer; afterwards pattern holds
    // the real path.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    database_ = std::make_unique<storage::DatabaseService>(dir_);
    products_ = std::make_shared<storage::ProductRepositoryLocalImpl>(*database_);
    sales_ = std::make_shared<storage::SaleRepositoryLocalImpl>(*database_);
    tills_ = std::make_shared<storage::TillRepositoryLocalImpl>(*database_);
    movements_ = std::make_shared<storage::StockMovementRepositoryLocalImpl>(*database_);
    transactions_ = std::make_shared<storage::DatabaseTransactionRunner>(*database_);
    images_ = std::make_shared<RecordingImageService>();
}

// The repositories and the transaction runner were built on a reference to the database service,
// so they go before it, and the folder goes once the service is closed.
void UseCaseTest::TearDown()
{
    transactions_.reset();
    movements_.reset();
    tills_.reset();
    sales_.reset();
    products_.reset();
    database_.reset();
    log_.reset();
    // With an error code the removal does not throw, so a leftover file cannot fail a test that
    // passed.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

Product UseCaseTest::addProduct(const std::string &name, double price, double cost, double stock,
                                const std::string &image, const std::string &businessId)
{
    return products_->save(Product({
        .id = newProductId(),
        .name = name,
        .price = price,
        .cost = cost,
        .stock = stock,
        .image = image,
        .businessId = businessId,
    }));
}

double UseCaseTest::stockOf(const std::string &productId)
{
    const auto rows
        = database_->ready().query("SELECT stock FROM products WHERE id = ?", {productId});
    if (rows.empty()) {
        throw std::runtime_error("no product " + productId);
    }
    return rows.front()[0].toDouble();
}

std::int64_t UseCaseTest::scalar(const std::string &sql)
{
    // at(0) throws when the query gives no row, so an empty result is not mistaken for 0.
    return database_->ready().query(sql).at(0)[0].toInt();
}

void UseCaseTest::captureLog(common::LogLevel level)
{
    log_.emplace(level);
}

std::vector<std::string> UseCaseTest::logLines() const
{
    return log_ ? log_->lines() : std::vector<std::string>();
}

} // namespace tilva::domain::test
