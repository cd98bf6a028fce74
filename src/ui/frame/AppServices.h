#pragma once

#include "accounts/AuthServiceLocal.h"
#include "domain/BusinessRepository.h"
#include "domain/CashierRepository.h"
#include "domain/CreateProductUseCase.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/DeleteProductUseCase.h"
#include "domain/GetBusiness.h"
#include "domain/GetProductStatsUseCase.h"
#include "domain/GetProductsUseCase.h"
#include "domain/ImageService.h"
#include "domain/ProductRepository.h"
#include "domain/SaleRepository.h"
#include "domain/SalesStatistics.h"
#include "domain/TransactionRunner.h"
#include "domain/UpdateBusinessUseCase.h"
#include "domain/UpdateProductUseCase.h"
#include "sync/ApiClient.h"
#include "sync/SyncService.h"

#include <memory>

namespace tilva::storage {
class DatabaseService;
}

namespace tilva::ui {

// The repositories, services and use cases that every screen of one window shares, built once
// when the window is. Plain C++: screens receive this object and call its members from their
// workers.
//
// The database: the host opens the one DatabaseService of the data folder
// (DatabaseServiceFactory::open) and keeps it for the whole process, so the services of the
// window, which a full reload keeps, never open a second one on the same file; it must outlive
// these services and every worker still using them. Built without one (a tool, a test), the
// services open their own for the current data folder, and wait for the workers before
// closing it.
class AppServices final
{
public:
    explicit AppServices(storage::DatabaseService &database);
    AppServices();
    // Stops the remote calls still under way, so closing a window never waits on the network.
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    storage::DatabaseService &database() const { return database_; }
    const std::shared_ptr<domain::ProductRepository> &productRepository() const
    {
        return productRepository_;
    }
    const std::shared_ptr<domain::SaleRepository> &saleRepository() const
    {
        return saleRepository_;
    }
    const std::shared_ptr<domain::CashierRepository> &cashierRepository() const
    {
        return cashierRepository_;
    }
    const std::shared_ptr<domain::BusinessRepository> &businessRepository() const
    {
        return businessRepository_;
    }
    const std::shared_ptr<domain::ImageService> &imageService() const { return imageService_; }
    const std::shared_ptr<sync::SyncService> &syncService() const { return syncService_; }
    // Logins and the first administrator, over the cashier repository; the frame gives it the
    // sync service and the online check.
    accounts::AuthServiceLocal &authService() const { return *authService_; }
    const std::shared_ptr<domain::CreateProductUseCase> &createProductUseCase() const
    {
        return createProductUseCase_;
    }
    const std::shared_ptr<domain::GetProductsUseCase> &getProductsUseCase() const
    {
        return getProductsUseCase_;
    }
    const std::shared_ptr<domain::UpdateProductUseCase> &updateProductUseCase() const
    {
        return updateProductUseCase_;
    }
    const std::shared_ptr<domain::DeleteProductUseCase> &deleteProductUseCase() const
    {
        return deleteProductUseCase_;
    }
    const std::shared_ptr<domain::GetProductStatsUseCase> &getProductStatsUseCase() const
    {
        return getProductStatsUseCase_;
    }
    const std::shared_ptr<domain::CreateSaleUseCase> &createSaleUseCase() const
    {
        return createSaleUseCase_;
    }
    // calculateStats and calculateStatsForPeriod over the shared repositories.
    const std::shared_ptr<domain::SalesStatistics> &salesStatistics() const
    {
        return salesStatistics_;
    }
    const std::shared_ptr<domain::GetBusiness> &getBusiness() const { return getBusiness_; }
    const std::shared_ptr<domain::UpdateBusinessUseCase> &updateBusinessUseCase() const
    {
        return updateBusinessUseCase_;
    }

private:
    // Over `shared` when given, else over `own`.
    AppServices(std::unique_ptr<storage::DatabaseService> own, storage::DatabaseService *shared);

    // Built in the order of declaration: the database, repositories, image service, sync
    // service, then the use cases.
    std::unique_ptr<storage::DatabaseService> ownDatabase_;
    storage::DatabaseService &database_;
    std::shared_ptr<domain::ProductRepository> productRepository_;
    std::shared_ptr<domain::SaleRepository> saleRepository_;
    std::shared_ptr<domain::CashierRepository> cashierRepository_;
    std::shared_ptr<domain::BusinessRepository> businessRepository_;
    std::shared_ptr<domain::ImageService> imageService_;
    // The sync service, over the product, sale, business and cashier repositories.
    std::shared_ptr<sync::ApiClient> apiClient_;
    std::shared_ptr<domain::TransactionRunner> transactionRunner_;
    std::shared_ptr<sync::SyncService> syncService_;
    std::shared_ptr<domain::CreateProductUseCase> createProductUseCase_;
    std::shared_ptr<domain::GetProductsUseCase> getProductsUseCase_;
    std::shared_ptr<domain::UpdateProductUseCase> updateProductUseCase_;
    std::shared_ptr<domain::DeleteProductUseCase> deleteProductUseCase_;
    std::shared_ptr<domain::GetProductStatsUseCase> getProductStatsUseCase_;
    std::shared_ptr<domain::CreateSaleUseCase> createSaleUseCase_;
    std::shared_ptr<domain::SalesStatistics> salesStatistics_;
    // The shop's details, over the business repository and the image service declared above.
    std::shared_ptr<domain::GetBusiness> getBusiness_
        = std::make_shared<domain::GetBusiness>(businessRepository_);
    std::shared_ptr<domain::UpdateBusinessUseCase> updateBusinessUseCase_
        = std::make_shared<domain::UpdateBusinessUseCase>(businessRepository_, imageService_);
    std::unique_ptr<accounts::AuthServiceLocal> authService_;
};

} // namespace tilva::ui
