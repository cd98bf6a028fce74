#pragma once

#include "LogCapture.h"

#include "common/Json.h"
#include "common/Logger.h"
#include "common/Time.h"
#include "domain/Business.h"
#include "domain/CashUp.h"
#include "domain/Cashier.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/Product.h"
#include "domain/Refund.h"
#include "domain/Sale.h"
#include "domain/StockDocument.h"
#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/CashRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/CustomerPaymentRepositoryLocalImpl.h"
#include "storage/CustomerRepositoryLocalImpl.h"
#include "storage/DatabaseService.h"
#include "storage/DatabaseTransactionRunner.h"
#include "storage/LocalStorage.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/RefundRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"
#include "storage/StockDocumentRepositoryLocalImpl.h"
#include "storage/StockMovementRepositoryLocalImpl.h"
#include "storage/TillRepositoryLocalImpl.h"
#include "sync/ApiClient.h"
#include "sync/SyncService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tilva::sync::test {

// One workstation: its own data folder (tilva.db and local-storage.json), its database
// service, repositories and sync service, whose client speaks to the endpoint it was given.
class Workstation
{
private:
    // Declared first: the public references below are bound to them.
    std::filesystem::path dir_;
    ApiClient::Endpoint endpoint_;
    std::unique_ptr<storage::DatabaseService> database_
        = std::make_unique<storage::DatabaseService>(dir_);
    std::shared_ptr<storage::ProductRepositoryLocalImpl> products_
        = std::make_shared<storage::ProductRepositoryLocalImpl>(*database_);
    std::shared_ptr<storage::SaleRepositoryLocalImpl> sales_
        = std::make_shared<storage::SaleRepositoryLocalImpl>(*database_);
    std::shared_ptr<storage::BusinessRepositoryLocalImpl> businesses_
        = std::make_shared<storage::BusinessRepositoryLocalImpl>(*database_);
    std::shared_ptr<storage::CashierRepositoryLocalImpl> cashiers_
        = std::make_shared<storage::CashierRepositoryLocalImpl>(*database_);
    std::shared_ptr<storage::TillRepositoryLocalImpl> tills_
        = std::make_shared<storage::TillRepositoryLocalImpl>(*database_);
    std::shared_ptr<storage::StockMovementRepositoryLocalImpl> stockMovements_
        = std::make_shared<storage::StockMovementRepositoryLocalImpl>(*database_);
    std::shared_ptr<storage::RefundRepositoryLocalImpl> refunds_
        = std::make_shared<storage::RefundRepositoryLocalImpl>(*database_);
    std::shared_ptr<storage::CustomerRepositoryLocalImpl> customers_
        = std::make_shared<storage::CustomerRepositoryLocalImpl>(*database_);
    std::shared_ptr<storage::CustomerPaymentRepositoryLocalImpl> customerPayments_
        = std::make_shared<storage::CustomerPaymentRepositoryLocalImpl>(*database_);
    std::shared_ptr<storage::CashRepositoryLocalImpl> cash_
        = std::make_shared<storage::CashRepositoryLocalImpl>(*database_);
    std::shared_ptr<storage::StockDocumentRepositoryLocalImpl> stockDocuments_
        = std::make_shared<storage::StockDocumentRepositoryLocalImpl>(*database_);
    std::shared_ptr<storage::DatabaseTransactionRunner> transactions_
        = std::make_shared<storage::DatabaseTransactionRunner>(*database_);
    // Quick retries: the failure cases must not wait seconds.
    std::shared_ptr<ApiClient> api_ = std::make_shared<ApiClient>(
        endpoint_, store(),
        ApiClient::Options{std::chrono::milliseconds(5000), std::chrono::milliseconds(10)});
    std::shared_ptr<SyncService> service_ = std::make_shared<SyncService>(
        products_, sales_, businesses_, cashiers_, tills_, stockMovements_, refunds_, customers_,
        customerPayments_, cash_, stockDocuments_, transactions_, api_, store());

public:
    explicit Workstation(const std::string &name, ApiClient::Endpoint endpoint = {});
    ~Workstation();
    Workstation(const Workstation &) = delete;
    Workstation &operator=(const Workstation &) = delete;

    const std::filesystem::path &dir() const { return dir_; }
    storage::LocalStorage store() const { return storage::LocalStorage::inFolder(dir_); }
    storage::DatabaseService &database() const { return *database_; }

    // Writes a session record for the user, as a login does.
    void login(const domain::Cashier &user);
    void logout();
    std::optional<std::string> mark() const;
    void setMark(const std::string &text);
    std::optional<std::string> pullMark() const;
    // Another service over this workstation's repositories and client, and its clock.
    std::shared_ptr<SyncService> makeService(std::size_t maxRecordsPerPush,
                                             SyncService::Clock clock = common::now) const;
    // Sells `quantity` of the product at its price as the point of sale does, with its number
    // and its stock movement.
    domain::Sale sell(const domain::Product &product, double quantity,
                      const std::string &cashierId);
    // Refunds `quantity` units of the sale's product, put back in stock, in cash, as a user with
    // the right.
    domain::Refund refund(const domain::Sale &sale, const std::string &productId, double quantity,
                          const std::string &cashierId);
    // The same, on credit to the customer, with the acompte paid in cash.
    domain::RecordedSale sellOnCredit(const domain::Product &product, double quantity,
                                      const std::string &customerId, double deposit,
                                      const std::string &cashierId);
    // Receives `quantity` of the product at `unitCost` and counts another at `counted`, as the
    // "Stock" screen does: a reception and a count, each numbered on this till.
    domain::StockDocument receive(const domain::Product &product, double quantity, double unitCost,
                                  const std::string &cashierId);
    domain::StockDocument count(const domain::Product &product, double counted,
                                const std::string &cashierId);

    storage::ProductRepositoryLocalImpl &products = *products_;
    storage::SaleRepositoryLocalImpl &sales = *sales_;
    storage::BusinessRepositoryLocalImpl &businesses = *businesses_;
    storage::CashierRepositoryLocalImpl &cashiers = *cashiers_;
    storage::TillRepositoryLocalImpl &tills = *tills_;
    storage::StockMovementRepositoryLocalImpl &stockMovements = *stockMovements_;
    storage::RefundRepositoryLocalImpl &refunds = *refunds_;
    storage::CustomerRepositoryLocalImpl &customers = *customers_;
    storage::CustomerPaymentRepositoryLocalImpl &customerPayments = *customerPayments_;
    storage::CashRepositoryLocalImpl &cash = *cash_;
    storage::StockDocumentRepositoryLocalImpl &stockDocuments = *stockDocuments_;
    SyncService &service = *service_;
    // The till's drawer; sell() records in its open session.
    domain::CashUp cashUp{cash_, tills_, cashiers_, transactions_};
};

// Record builders with fixed, readable values.
domain::Product product(const std::string &id, const std::string &name,
                        const std::string &businessId, double price = 1500, double stock = 20);
domain::Sale sale(const std::string &id, const std::string &businessId,
                  const std::string &productId, double quantity = 2, double unitPrice = 1500);
domain::Business business(const std::string &id, const std::string &name,
                          const std::string &userId);
domain::Cashier user(const std::string &id, const std::string &username,
                     const std::string &businessId, const std::string &role = "cashier");

// Waits until the clock has moved past the current millisecond, so that what is written next
// is strictly later than what was written before.
void passMillisecond();

// The keys of a JSON object, in their order.
std::vector<std::string> keysOf(const Json &object);
// The ids of a list of records.
std::vector<std::string> idsOf(const Json &list);

// Captures the logger's lines for the life of the object.
using tilva::testing::LogCapture;

// A loopback HTTP server standing in for the remote service with scripted answers, to see
// exactly which requests a run makes. Each method answers from its own queue of replies and,
// once the queue is empty, with its default (an empty pull answer, an accepted push).
class ScriptedSyncServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        // The answer waits until release() (or the end of the server).
        bool hold = false;
    };
    struct Request
    {
        std::string method;
        std::string target;
        std::string body;
        common::Instant at;
        // Its X-Tilva-Protocol header; empty when it had none.
        std::string protocol;

        Json json() const { return Json::parse(body); }
    };

    ScriptedSyncServer();
    ~ScriptedSyncServer();
    ScriptedSyncServer(const ScriptedSyncServer &) = delete;
    ScriptedSyncServer &operator=(const ScriptedSyncServer &) = delete;

    std::string url() const;
    // How a workstation's client reaches this server.
    ApiClient::Endpoint endpoint() const { return {url(), {}, {}}; }

    void queue(const std::string &method, Reply reply);
    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string &method) const;

    // True once a held request is waiting, false when none came within the limit.
    bool waitForHeld(std::chrono::milliseconds limit = std::chrono::seconds(10));
    void release();

private:
    void handle(const httplib::Request &request, httplib::Response &response);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::deque<Reply>> replies_;
    std::vector<Request> requests_;
    int held_ = 0;
    bool released_ = false;
    bool stopping_ = false;
};

} // namespace tilva::sync::test
