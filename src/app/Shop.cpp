/*
 * Builds every long-lived object of a data folder in one initializer list and shuts them down in a
 * fixed order. Both public constructors delegate to the private one, which either owns a database
 * opened here or borrows the caller's. The repositories are made over that database, the API
 * client over the workspace's endpoint and the local store, and the sync service and use cases
 * over those shared instances. Each object is made from members declared before it, so the order
 * of declaration in the class is part of the wiring.
 */
#include "app/Shop.h"

#include "domain/JournalSources.h"
#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/CashRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/CustomerPaymentRepositoryLocalImpl.h"
#include "storage/CustomerRepositoryLocalImpl.h"
#include "storage/DatabaseService.h"
#include "storage/DatabaseServiceFactory.h"
#include "storage/DatabaseTransactionRunner.h"
#include "storage/HeldCartRepositoryLocalImpl.h"
#include "storage/ImageServiceLocal.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/RefundRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"
#include "storage/StockDocumentRepositoryLocalImpl.h"
#include "storage/StockMovementRepositoryLocalImpl.h"
#include "storage/TillRepositoryLocalImpl.h"

namespace tilva::app {

namespace {

// Hands back the database only when every listed connection has loaded. If one fails, the later
// ones are not tried, and the local pointer destroys the database as the exception leaves, so no
// half-opened Shop remains.
std::unique_ptr<storage::DatabaseService> openDatabase(const Workspace &workspace,
                                                       const std::vector<std::string> &preload)
{
    // This call stands outside the try, so a failure to open the folder's own database keeps its
    // original exception type and is not reported as a ShopOpenError.
    auto database = storage::DatabaseServiceFactory::open(workspace.dataDir);
    for (const std::string &connection : preload) {
        try {
            database->bridge().load(connection);
        } catch (const std::exception &e) {
            // Carries the connection text along with the reason, so the caller can tell which
            // entry of the list failed.
            throw ShopOpenError(connection, e.what());
        }
    }
    return database;
}

sync::ApiClient::Endpoint endpointOf(const Workspace &workspace)
{
    // The values are matched to the endpoint's parts by position, so their order here must follow
    // its declaration. The certificate path is passed on as text.
    return {workspace.apiUrl, workspace.caFile.string(), workspace.noProxy};
}

} // namespace

// The base class is initialised first, so the message is composed while both arguments still hold
// their text; only then are they moved into the members. Connection "sqlite:a" with reason
// "locked" reads "cannot open the database sqlite:a: locked".
ShopOpenError::ShopOpenError(std::string connection, std::string reason)
    : std::runtime_error("cannot open the database " + connection + ": " + reason)
    , connection_(std::move(connection))
    , reason_(std::move(reason))
{}

// The workspace is copied here, not moved: openDatabase() reads it in the same argument list, and
// C++ does not fix which argument is evaluated first, so a move could empty it before the folder
// is read.
Shop::Shop(Workspace workspace, const std::vector<std::string> &preload)
    : Shop(workspace, openDatabase(workspace, preload), nullptr)
{}

// A null owner with a set pointer marks the database as borrowed, so this Shop never closes it.
Shop::Shop(Workspace workspace, storage::DatabaseService &database)
    : Shop(std::move(workspace), nullptr, &database)
{}

// At least one of own and shared must be set, since database_ falls back on dereferencing the
// owned pointer; a shared one wins. Members are initialised in their order of declaration,
// whatever the order of this list. When adding one, declare it after everything it takes:
// syncService_ receives transactionRunner_ and apiClient_, so both are declared before it, and an
// earlier place would pass it pointers not yet constructed. Initialisers read workspace_, because
// the parameter has been moved from by then. If one throws, the members already built are
// destroyed in reverse order.
Shop::Shop(Workspace workspace, std::unique_ptr<storage::DatabaseService> own,
           storage::DatabaseService *shared)
    : workspace_(std::move(workspace))
    , ownDatabase_(std::move(own))
    , database_(shared ? *shared : *ownDatabase_)
    , localStorage_(storage::LocalStorage::inFolder(workspace_.dataDir))
    , productRepository_(std::make_shared<storage::ProductRepositoryLocalImpl>(database_))
    , saleRepository_(std::make_shared<storage::SaleRepositoryLocalImpl>(database_))
    , cashierRepository_(std::make_shared<storage::CashierRepositoryLocalImpl>(database_))
    , businessRepository_(std::make_shared<storage::BusinessRepositoryLocalImpl>(database_))
    , tillRepository_(std::make_shared<storage::TillRepositoryLocalImpl>(database_))
    , stockMovementRepository_(
          std::make_shared<storage::StockMovementRepositoryLocalImpl>(database_))
    , stockDocumentRepository_(
          std::make_shared<storage::StockDocumentRepositoryLocalImpl>(database_))
    , heldCartRepository_(std::make_shared<storage::HeldCartRepositoryLocalImpl>(database_))
    , refundRepository_(std::make_shared<storage::RefundRepositoryLocalImpl>(database_))
    , customerRepository_(std::make_shared<storage::CustomerRepositoryLocalImpl>(database_))
    , customerPaymentRepository_(
          std::make_shared<storage::CustomerPaymentRepositoryLocalImpl>(database_))
    , cashRepository_(std::make_shared<storage::CashRepositoryLocalImpl>(database_))
    , imageService_(std::make_shared<storage::ImageServiceLocal>())
    , apiClient_(std::make_shared<sync::ApiClient>(endpointOf(workspace_), localStorage_))
    , transactionRunner_(std::make_shared<storage::DatabaseTransactionRunner>(database_))
    , syncService_(std::make_shared<sync::SyncService>(
          productRepository_, saleRepository_, businessRepository_, cashierRepository_,
          tillRepository_, stockMovementRepository_, refundRepository_, customerRepository_,
          customerPaymentRepository_, cashRepository_, stockDocumentRepository_, transactionRunner_,
          apiClient_, localStorage_))
    , createProductUseCase_(
          std::make_shared<domain::CreateProductUseCase>(productRepository_, imageService_))
    , getProductsUseCase_(std::make_shared<domain::GetProductsUseCase>(productRepository_))
    , updateProductUseCase_(std::make_shared<domain::UpdateProductUseCase>(
          productRepository_, imageService_, stockMovementRepository_, tillRepository_,
          transactionRunner_))
    , deleteProductUseCase_(
          std::make_shared<domain::DeleteProductUseCase>(productRepository_, imageService_))
    , getProductStatsUseCase_(std::make_shared<domain::GetProductStatsUseCase>(productRepository_))
    , createSaleUseCase_(std::make_shared<domain::CreateSaleUseCase>(
          saleRepository_, productRepository_, tillRepository_, stockMovementRepository_,
          transactionRunner_, heldCartRepository_, customerRepository_, customerPaymentRepository_,
          cashRepository_))
    , createRefundUseCase_(std::make_shared<domain::CreateRefundUseCase>(
          saleRepository_, refundRepository_, tillRepository_, stockMovementRepository_,
          transactionRunner_, domain::CreateRefundUseCase::Clock{}, cashRepository_))
    , cashUp_(std::make_shared<domain::CashUp>(cashRepository_, tillRepository_, cashierRepository_,
                                               transactionRunner_))
    , salesStatistics_(std::make_shared<domain::SalesStatistics>(
          productRepository_, saleRepository_, refundRepository_))
    , getBusiness_(std::make_shared<domain::GetBusiness>(businessRepository_))
    , updateBusinessUseCase_(
          std::make_shared<domain::UpdateBusinessUseCase>(businessRepository_, imageService_))
    , updateTillUseCase_(std::make_shared<domain::UpdateTillUseCase>(tillRepository_))
    , customerAccounts_(std::make_shared<domain::CustomerAccounts>(
          customerRepository_, customerPaymentRepository_, saleRepository_, tillRepository_,
          transactionRunner_))
    , receiveGoodsUseCase_(std::make_shared<domain::ReceiveGoodsUseCase>(
          productRepository_, stockMovementRepository_, stockDocumentRepository_, tillRepository_,
          transactionRunner_))
    , adjustStockUseCase_(std::make_shared<domain::AdjustStockUseCase>(
          stockMovementRepository_, tillRepository_, transactionRunner_))
    , countStockUseCase_(std::make_shared<domain::CountStockUseCase>(
          productRepository_, stockMovementRepository_, stockDocumentRepository_, tillRepository_,
          transactionRunner_))
    , stockHistory_(std::make_shared<domain::StockHistory>(
          stockMovementRepository_, stockDocumentRepository_, saleRepository_, cashierRepository_))
    , journal_(std::make_shared<domain::Journal>(
          std::vector<domain::JournalSource>{
              domain::stockAdjustmentSource(stockMovementRepository_, productRepository_),
              domain::counterRaiseSource(tillRepository_),
              domain::heldTicketDeletionSource(heldCartRepository_),
              domain::refundSource(refundRepository_),
              domain::creditOverrideSource(saleRepository_),
              domain::cashMovementSource(cashRepository_), domain::zCloseSource(cashRepository_),
              domain::zReprintSource(cashRepository_)},
          tillRepository_, cashierRepository_))
    , authService_(std::make_unique<accounts::AuthServiceLocal>(
          cashierRepository_, accounts::HybridSessionService(localStorage_)))
{}

// After this body the remaining members go in reverse order of declaration, so the use cases
// release their repositories before an owned database closes. A shared_ptr copied out of the Shop
// keeps its object alive but not that database.
Shop::~Shop()
{
    // Cancelling comes before the reset below: a background synchronisation may be inside a remote
    // call, and ending it would otherwise have to wait for the network.
    apiClient_->cancel();
    // Its background synchronisations end before the repositories they use go.
    authService_.reset();
}

} // namespace tilva::app
