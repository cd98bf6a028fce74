#pragma once

#include "LogCapture.h"

#include <optional>

#include "common/Logger.h"
#include "domain/ImageService.h"
#include "domain/Product.h"
#include "storage/DatabaseService.h"
#include "storage/DatabaseTransactionRunner.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"
#include "storage/StockMovementRepositoryLocalImpl.h"
#include "storage/TillRepositoryLocalImpl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tilva::domain::test {

inline constexpr const char *kBusiness = "bus_1700000000000";

// Records what it is asked and answers "stored:" + the value, so a test sees which value
// went through it.
class RecordingImageService final : public ImageService
{
public:
    std::string saveImage(const std::string &value) override;
    void deleteImage(const std::string &value) noexcept override;

    std::vector<std::string> calls() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// A fresh data folder with its own tilva.db for each test, over the real repositories.
class UseCaseTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Product addProduct(const std::string &name, double price, double cost, double stock,
                       const std::string &image = "", const std::string &businessId = kBusiness);
    double stockOf(const std::string &productId);
    std::int64_t scalar(const std::string &sql);
    // Captures every line written at `level` or above from now on.
    void captureLog(common::LogLevel level = common::LogLevel::Debug);
    std::vector<std::string> logLines() const;

    // The folder's database service, initialised at the first call that needs it.
    storage::DatabaseService &database() { return *database_; }

    std::filesystem::path dir_;
    std::unique_ptr<storage::DatabaseService> database_;
    std::shared_ptr<storage::ProductRepositoryLocalImpl> products_;
    std::shared_ptr<storage::SaleRepositoryLocalImpl> sales_;
    std::shared_ptr<storage::TillRepositoryLocalImpl> tills_;
    std::shared_ptr<storage::StockMovementRepositoryLocalImpl> movements_;
    std::shared_ptr<storage::DatabaseTransactionRunner> transactions_;
    std::shared_ptr<RecordingImageService> images_;

private:
    std::optional<tilva::testing::LogCapture> log_;
};

} // namespace tilva::domain::test
