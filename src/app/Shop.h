#pragma once

#include "accounts/AuthServiceLocal.h"
#include "app/Workspace.h"
#include "domain/AdjustStockUseCase.h"
#include "domain/BusinessRepository.h"
#include "domain/CashRepository.h"
#include "domain/CashUp.h"
#include "domain/CashierRepository.h"
#include "domain/CountStockUseCase.h"
#include "domain/CreateProductUseCase.h"
#include "domain/CreateRefundUseCase.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/CustomerAccounts.h"
#include "domain/CustomerRepository.h"
#include "domain/DeleteProductUseCase.h"
#include "domain/GetBusiness.h"
#include "domain/GetProductStatsUseCase.h"
#include "domain/GetProductsUseCase.h"
#include "domain/HeldCartRepository.h"
#include "domain/ImageService.h"
#include "domain/Journal.h"
#include "domain/ProductRepository.h"
#include "domain/ReceiveGoodsUseCase.h"
#include "domain/RefundRepository.h"
#include "domain/SaleRepository.h"
#include "domain/SalesStatistics.h"
#include "domain/StockDocumentRepository.h"
#include "domain/StockHistory.h"
#include "domain/StockMovementRepository.h"
#include "domain/TillRepository.h"
#include "domain/TransactionRunner.h"
#include "domain/UpdateBusinessUseCase.h"
#include "domain/UpdateProductUseCase.h"
#include "domain/UpdateTillUseCase.h"
#include "storage/LocalStorage.h"
#include "sync/ApiClient.h"
#include "sync/SyncService.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tilva::storage {
class DatabaseService;
}

namespace tilva::app {

// A database of the preload list could not be opened: the connection text and why.
class ShopOpenError : public std::runtime_error
{
public:
    ShopOpenError(std::string connection, std::string reason);
    const std::string &connection() const { return connection_; }
    const std::string &reason() const { return reason_; }

private:
    std::string connection_;
    std::string reason_;
};

// The one composition root of a data folder: its database, the repositories, the typed local
// store, the API client, the sync service and the use cases, built once from the workspace.
// The window and every command build over it; calls to its members may come from any thread.
// Whoever holds it keeps it until every user is gone: the window, and every worker still
// running a call on it.
class Shop final
{
public:
    // Opens the data folder's database and then, in order, every "sqlite:NAME" connection of
    // the preload list through its bridge; throws ShopOpenError naming the first that fails.
    explicit Shop(Workspace workspace, const std::vector<std::string> &preload = {});
    // Over a database the caller opened on the workspace's data folder and keeps for longer.
    Shop(Workspace workspace, storage::DatabaseService &database);
    // Stops the remote calls still under way, so closing never waits on the network.
    ~Shop();
    Shop(const Shop &) = delete;
    Shop &operator=(const Shop &) = delete;

    const Workspace &workspace() const { return workspace_; }
    storage::DatabaseService &database() const { return database_; }
    // The data folder's local key-value store.
    const storage::LocalStorage &localStorage() const { return localStorage_; }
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
    // This workstation's till and the tills pulled from the others.
    const std::shared_ptr<domain::TillRepository> &tillRepository() const
    {
        return tillRepository_;
    }
    const std::shared_ptr<domain::StockMovementRepository> &stockMovementRepository() const
    {
        return stockMovementRepository_;
    }
    // Validated receptions and counts.
    const std::shared_ptr<domain::StockDocumentRepository> &stockDocumentRepository() const
    {
        return stockDocumentRepository_;
    }
    const std::shared_ptr<domain::ReceiveGoodsUseCase> &receiveGoodsUseCase() const
    {
        return receiveGoodsUseCase_;
    }
    const std::shared_ptr<domain::AdjustStockUseCase> &adjustStockUseCase() const
    {
        return adjustStockUseCase_;
    }
    const std::shared_ptr<domain::CountStockUseCase> &countStockUseCase() const
    {
        return countStockUseCase_;
    }
    const std::shared_ptr<domain::StockHistory> &stockHistory() const { return stockHistory_; }
    // The held tickets and carts in progress of this till; never synchronised.
    const std::shared_ptr<domain::HeldCartRepository> &heldCartRepository() const
    {
        return heldCartRepository_;
    }
    // Voids and refunds, never changed once written.
    const std::shared_ptr<domain::RefundRepository> &refundRepository() const
    {
        return refundRepository_;
    }
    const std::shared_ptr<domain::CreateRefundUseCase> &createRefundUseCase() const
    {
        return createRefundUseCase_;
    }
    // Customers, and the payments towards their accounts.
    const std::shared_ptr<domain::CustomerRepository> &customerRepository() const
    {
        return customerRepository_;
    }
    const std::shared_ptr<domain::CustomerPaymentRepository> &customerPaymentRepository() const
    {
        return customerPaymentRepository_;
    }
    // Customers' forms, payments, statements and the figures of credit.
    const std::shared_ptr<domain::CustomerAccounts> &customerAccounts() const
    {
        return customerAccounts_;
    }
    // This till's cash sessions, their movements and corrections, and the pulled ones.
    const std::shared_ptr<domain::CashRepository> &cashRepository() const
    {
        return cashRepository_;
    }
    // Opening, movements, X and the numbered close of this workstation's till.
    const std::shared_ptr<domain::CashUp> &cashUp() const { return cashUp_; }
    const std::shared_ptr<domain::UpdateTillUseCase> &updateTillUseCase() const
    {
        return updateTillUseCase_;
    }
    const std::shared_ptr<domain::ImageService> &imageService() const { return imageService_; }
    const std::shared_ptr<sync::ApiClient> &apiClient() const { return apiClient_; }
    const std::shared_ptr<sync::SyncService> &syncService() const { return syncService_; }
    // Logins and the first administrator, over the cashier repository; the window gives it the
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
    // The journal of operations over the records of each kind it lists.
    const std::shared_ptr<domain::Journal> &journal() const { return journal_; }

private:
    Shop(Workspace workspace, std::unique_ptr<storage::DatabaseService> own,
         storage::DatabaseService *shared);

    // Built in the order of declaration: the database, the store, repositories, image service,
    // sync service, then the use cases.
    Workspace workspace_;
    std::unique_ptr<storage::DatabaseService> ownDatabase_;
    storage::DatabaseService &database_;
    storage::LocalStorage localStorage_;
    std::shared_ptr<domain::ProductRepository> productRepository_;
    std::shared_ptr<domain::SaleRepository> saleRepository_;
    std::shared_ptr<domain::CashierRepository> cashierRepository_;
    std::shared_ptr<domain::BusinessRepository> businessRepository_;
    std::shared_ptr<domain::TillRepository> tillRepository_;
    std::shared_ptr<domain::StockMovementRepository> stockMovementRepository_;
    std::shared_ptr<domain::StockDocumentRepository> stockDocumentRepository_;
    std::shared_ptr<domain::HeldCartRepository> heldCartRepository_;
    std::shared_ptr<domain::RefundRepository> refundRepository_;
    std::shared_ptr<domain::CustomerRepository> customerRepository_;
    std::shared_ptr<domain::CustomerPaymentRepository> customerPaymentRepository_;
    std::shared_ptr<domain::CashRepository> cashRepository_;
    std::shared_ptr<domain::ImageService> imageService_;
    std::shared_ptr<sync::ApiClient> apiClient_;
    std::shared_ptr<domain::TransactionRunner> transactionRunner_;
    std::shared_ptr<sync::SyncService> syncService_;
    std::shared_ptr<domain::CreateProductUseCase> createProductUseCase_;
    std::shared_ptr<domain::GetProductsUseCase> getProductsUseCase_;
    std::shared_ptr<domain::UpdateProductUseCase> updateProductUseCase_;
    std::shared_ptr<domain::DeleteProductUseCase> deleteProductUseCase_;
    std::shared_ptr<domain::GetProductStatsUseCase> getProductStatsUseCase_;
    std::shared_ptr<domain::CreateSaleUseCase> createSaleUseCase_;
    std::shared_ptr<domain::CreateRefundUseCase> createRefundUseCase_;
    std::shared_ptr<domain::CashUp> cashUp_;
    std::shared_ptr<domain::SalesStatistics> salesStatistics_;
    std::shared_ptr<domain::GetBusiness> getBusiness_;
    std::shared_ptr<domain::UpdateBusinessUseCase> updateBusinessUseCase_;
    std::shared_ptr<domain::UpdateTillUseCase> updateTillUseCase_;
    std::shared_ptr<domain::CustomerAccounts> customerAccounts_;
    std::shared_ptr<domain::ReceiveGoodsUseCase> receiveGoodsUseCase_;
    std::shared_ptr<domain::AdjustStockUseCase> adjustStockUseCase_;
    std::shared_ptr<domain::CountStockUseCase> countStockUseCase_;
    std::shared_ptr<domain::StockHistory> stockHistory_;
    std::shared_ptr<domain::Journal> journal_;
    std::unique_ptr<accounts::AuthServiceLocal> authService_;
};

} // namespace tilva::app
