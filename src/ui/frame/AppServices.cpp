#include "ui/frame/AppServices.h"

#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/DatabaseTransactionRunner.h"
#include "storage/ImageServiceLocal.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"

namespace tilva::ui {

AppServices::AppServices()
    : productRepository_(std::make_shared<storage::ProductRepositoryLocalImpl>())
    , saleRepository_(std::make_shared<storage::SaleRepositoryLocalImpl>())
    , cashierRepository_(std::make_shared<storage::CashierRepositoryLocalImpl>())
    , businessRepository_(std::make_shared<storage::BusinessRepositoryLocalImpl>())
    , imageService_(std::make_shared<storage::ImageServiceLocal>())
    , apiClient_(std::make_shared<sync::ApiClient>())
    , syncService_(std::make_shared<sync::SyncService>(
          productRepository_, saleRepository_, businessRepository_, cashierRepository_, apiClient_))
    , transactionRunner_(std::make_shared<storage::DatabaseTransactionRunner>())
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
    , getSalesUseCase_(std::make_shared<domain::GetSalesUseCase>(saleRepository_))
    , getSalesStatsUseCase_(
          std::make_shared<domain::GetSalesStatsUseCase>(saleRepository_, productRepository_))
    , salesStatistics_(
          std::make_shared<domain::SalesStatistics>(productRepository_, saleRepository_))
{}

std::shared_ptr<domain::SalesStatistics> AppServices::standaloneSalesStatistics()
{
    return std::make_shared<domain::SalesStatistics>(
        std::make_shared<storage::ProductRepositoryLocalImpl>(),
        std::make_shared<storage::SaleRepositoryLocalImpl>());
}

AppServices::~AppServices()
{
    apiClient_->cancel();
}

} // namespace tilva::ui
