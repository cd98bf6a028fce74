/*
 * Builds the services one window's screens share and takes them down in a fixed order. Both public
 * constructors only settle who owns the database, then delegate to the private one, which wires
 * repositories, sync and use cases over the single `database_` reference. The use cases and the
 * sync service hold the same repository objects. Destruction cancels remote calls, ends the auth
 * service, then waits for workers if the database is owned here.
 */
#include "ui/frame/AppServices.h"

#include "common/Paths.h"
#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/DatabaseServiceFactory.h"
#include "storage/DatabaseTransactionRunner.h"
#include "storage/ImageServiceLocal.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"
#include "ui/frame/Background.h"

namespace tilva::ui {

AppServices::AppServices(storage::DatabaseService &database)
    : AppServices(nullptr, &database)
{}

AppServices::AppServices()
    : AppServices(storage::DatabaseServiceFactory::open(common::dataDir()), nullptr)
{}

// One argument must be non-null, or `database_` would bind to a dereferenced null pointer. Members
// initialise in the header's declaration order, so a new dependency must be declared above
// whatever uses it.
AppServices::AppServices(std::unique_ptr<storage::DatabaseService> own,
                         storage::DatabaseService *shared)
    : ownDatabase_(std::move(own))
    , database_(shared ? *shared : *ownDatabase_)
    , productRepository_(std::make_shared<storage::ProductRepositoryLocalImpl>(database_))
    , saleRepository_(std::make_shared<storage::SaleRepositoryLocalImpl>(database_))
    , cashierRepository_(std::make_shared<storage::CashierRepositoryLocalImpl>(database_))
    , businessRepository_(std::make_shared<storage::BusinessRepositoryLocalImpl>(database_))
    , imageService_(std::make_shared<storage::ImageServiceLocal>())
    , apiClient_(std::make_shared<sync::ApiClient>())
    , transactionRunner_(std::make_shared<storage::DatabaseTransactionRunner>(database_))
    , syncService_(std::make_shared<sync::SyncService>(productRepository_, saleRepository_,
                                                       businessRepository_, cashierRepository_,
                                                       transactionRunner_, apiClient_))
    , createProductUseCase_(
          std::make_shared<domain::CreateProductUseCase>(productRepository_, imageService_))
    , getProductsUseCase_(std::make_shared<domain::GetProductsUseCase>(productRepository_))
    , updateProductUseCase_(
          std::make_shared<domain::UpdateProductUseCase>(productRepository_, imageService_))
    , deleteProductUseCase_(
          std::make_shared<domain::DeleteProductUseCase>(productRepository_, imageService_))
    , getProductStatsUseCase_(std::make_shared<domain::GetProductStatsUseCase>(productRepository_))
    , createSaleUseCase_(std::make_shared<domain::CreateSaleUseCase>(
          saleRepository_, productRepository_, transactionRunner_))
    , salesStatistics_(
          std::make_shared<domain::SalesStatistics>(productRepository_, saleRepository_))
    , authService_(std::make_unique<accounts::AuthServiceLocal>(cashierRepository_))
{}

AppServices::~AppServices()
{
    apiClient_->cancel();
    // Its background synchronisations end before the repositories they use go.
    authService_.reset();
    // A shared database outlives this object, so workers may go on using it. An owned one closes
    // with the members right after this body, so no work may be left in the pool by then.
    if (ownDatabase_)
        Background::pool()->waitForDone();
}

} // namespace tilva::ui
