#include "SyncServiceTestSupport.h"

#include "domain/CountStockUseCase.h"
#include "domain/CreateRefundUseCase.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/ReceiveGoodsUseCase.h"
#include "domain/StockCount.h"
#include "storage/LocalStorage.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace tilva::sync::test {

namespace {

std::filesystem::path makeFolder(const std::string &name)
{
    std::string pattern
        = std::filesystem::temp_directory_path() / ("tilva-sync-" + name + "-XXXXXX");
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

} // namespace

Workstation::Workstation(const std::string &name, ApiClient::Endpoint endpoint)
    : dir_(makeFolder(name))
    , endpoint_(std::move(endpoint))
{}

Workstation::~Workstation()
{
    service_.reset();
    database_->close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void Workstation::login(const domain::Cashier &user)
{
    Json session = Json::object();
    session["user"] = user.toJSON();
    session["timestamp"] = common::toMillis(common::now());
    store().setItem(SyncService::SESSION_KEY, session.dump());
}

void Workstation::logout()
{
    store().removeItem(SyncService::SESSION_KEY);
}

std::optional<std::string> Workstation::mark() const
{
    return store().getItem(SyncService::LAST_SYNC_KEY);
}

void Workstation::setMark(const std::string &text)
{
    store().setItem(SyncService::LAST_SYNC_KEY, text);
}

std::optional<std::string> Workstation::pullMark() const
{
    return store().getItem(SyncService::LAST_PULL_KEY);
}

std::shared_ptr<SyncService> Workstation::makeService(std::size_t maxRecordsPerPush,
                                                      SyncService::Clock clock) const
{
    return std::make_shared<SyncService>(products_, sales_, businesses_, cashiers_, tills_,
                                         stockMovements_, refunds_, customers_, customerPayments_,
                                         cash_, stockDocuments_, transactions_, api_, store(),
                                         maxRecordsPerPush, std::move(clock));
}

domain::Sale Workstation::sell(const domain::Product &product, double quantity,
                               const std::string &cashierId)
{
    domain::CreateSaleUseCase sale(sales_, products_, tills_, stockMovements_, transactions_,
                                   nullptr, nullptr, nullptr, cash_);
    const double price = product.price().valueOr(0.0);
    return sale.execute({
        .items = {{.productId = product.id(),
                   .productName = product.name(),
                   .quantity = quantity,
                   .unitPrice = price,
                   .subtotal = Json(price * quantity)}},
        .paymentMethod = std::string("cash"),
        .cashierId = cashierId,
        .businessId = product.businessId(),
    });
}

domain::Refund Workstation::refund(const domain::Sale &sale, const std::string &productId,
                                   double quantity, const std::string &cashierId)
{
    domain::CreateRefundUseCase refund(sales_, refunds_, tills_, stockMovements_, transactions_);
    return refund
        .execute({
            .saleId = sale.id(),
            .kind = std::string(domain::kRefundRefund),
            .lines = {{.productId = productId, .quantity = quantity}},
            .reason = "Article défectueux",
            .cashierId = cashierId,
            .userHasRight = true,
        })
        .refund;
}

domain::RecordedSale Workstation::sellOnCredit(const domain::Product &product, double quantity,
                                               const std::string &customerId, double deposit,
                                               const std::string &cashierId)
{
    domain::CreateSaleUseCase sale(sales_, products_, tills_, stockMovements_, transactions_,
                                   nullptr, customers_, customerPayments_, cash_);
    const double price = product.price().valueOr(0.0);
    return sale.recordSale({
        .items = {{.productId = product.id(),
                   .productName = product.name(),
                   .quantity = quantity,
                   .unitPrice = price,
                   .subtotal = Json(price * quantity)}},
        .paymentMethod = std::string("credit"),
        .cashierId = cashierId,
        .businessId = product.businessId(),
        .credit = domain::CreditTerms{.customerId = customerId,
                                      .deposit = deposit,
                                      .depositMethod = "cash"},
    });
}

domain::StockDocument Workstation::receive(const domain::Product &product, double quantity,
                                           double unitCost, const std::string &cashierId)
{
    domain::ReceiveGoodsUseCase receptions(products_, stockMovements_, stockDocuments_, tills_,
                                           transactions_);
    return receptions
        .execute({.supplier = "SOCOCE",
                  .reference = "BL-7",
                  .lines = {{product.id(), quantity, unitCost}},
                  .businessId = product.businessId().valueOr(std::string()),
                  .cashierId = cashierId})
        .document;
}

domain::StockDocument Workstation::count(const domain::Product &product, double counted,
                                         const std::string &cashierId)
{
    domain::StockCount sheet;
    sheet.count(*products_->findById(product.id()), counted);
    domain::CountStockUseCase counts(products_, stockMovements_, stockDocuments_, tills_,
                                     transactions_);
    return counts.execute({.lines = sheet.lines(),
                           .businessId = product.businessId().valueOr(std::string()),
                           .cashierId = cashierId});
}

domain::Product product(const std::string &id, const std::string &name,
                        const std::string &businessId, double price, double stock)
{
    return domain::Product({
        .id = id,
        .name = name,
        .price = price,
        .cost = price * 0.6,
        .stock = stock,
        .category = std::string("Épicerie"),
        .barcode = std::string("61" + id),
        .businessId = businessId,
    });
}

domain::Sale sale(const std::string &id, const std::string &businessId,
                  const std::string &productId, double quantity, double unitPrice)
{
    const double subtotal = quantity * unitPrice;
    return domain::Sale({
        .id = id,
        .items
        = {domain::SaleLine{productId, "Article " + productId, quantity, unitPrice, subtotal}},
        .total = subtotal,
        .paymentMethod = std::string("cash"),
        .cashierId = std::string("cashier-1"),
        .businessId = businessId,
    });
}

domain::Business business(const std::string &id, const std::string &name, const std::string &userId)
{
    domain::Business b;
    b.id = id;
    b.name = name;
    b.address = std::string("Rue 12, Abidjan");
    b.phone = std::string("+225 0700000000");
    b.email = std::string("contact@example.ci");
    b.registreCommerce = std::string("CI-ABJ-2024-B-1234");
    b.userId = userId;
    b.logo = std::string();
    b.createdAt = common::now();
    b.updatedAt = common::now();
    b.isDeleted = false;
    return b;
}

domain::Cashier user(const std::string &id, const std::string &username,
                     const std::string &businessId, const std::string &role)
{
    domain::Cashier c;
    c.id = id;
    c.username = username;
    c.email = username + "@example.ci";
    c.role = role;
    c.businessId = businessId;
    c.permissions = role == "admin" ? domain::Permissions::all() : domain::Permissions::none();
    c.createdAt = common::now();
    c.updatedAt = common::now();
    c.isDeleted = false;
    return c;
}

void passMillisecond()
{
    const auto start = common::now();
    while (common::now() <= start) {
        std::this_thread::yield();
    }
}

std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (const auto &item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

std::vector<std::string> idsOf(const Json &list)
{
    std::vector<std::string> ids;
    for (const auto &record : list) {
        ids.push_back(record.at("id").get<std::string>());
    }
    return ids;
}

ScriptedSyncServer::ScriptedSyncServer()
{
    const auto handler = [this](const httplib::Request &request, httplib::Response &response) {
        handle(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("cannot bind a loopback port");
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

ScriptedSyncServer::~ScriptedSyncServer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_.stop();
    thread_.join();
}

std::string ScriptedSyncServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

void ScriptedSyncServer::queue(const std::string &method, Reply reply)
{
    std::lock_guard lock(mutex_);
    if (reply.hold) {
        released_ = false;
    }
    replies_[method].push_back(std::move(reply));
}

std::vector<ScriptedSyncServer::Request> ScriptedSyncServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<ScriptedSyncServer::Request>
ScriptedSyncServer::requests(const std::string &method) const
{
    std::vector<Request> out;
    for (auto &request : requests()) {
        if (request.method == method) {
            out.push_back(std::move(request));
        }
    }
    return out;
}

bool ScriptedSyncServer::waitForHeld(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return held_ > 0; });
}

void ScriptedSyncServer::release()
{
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

namespace {

// The answer of the current server to an accepted push: every kind the push held is named as
// taken.
std::string acceptedPush(const std::string &body)
{
    Json kinds = Json::object();
    const Json push = Json::parse(body, nullptr, false);
    if (push.is_object() && push.contains("changes") && push["changes"].is_object()) {
        for (const auto &item : push["changes"].items()) {
            kinds[item.key()] = item.value().is_array() ? item.value().size() : 0;
        }
    }
    return Json{{"ok", true}, {"storedKinds", kinds}}.dump();
}

} // namespace

void ScriptedSyncServer::handle(const httplib::Request &request, httplib::Response &response)
{
    Reply reply;
    {
        std::unique_lock lock(mutex_);
        requests_.push_back({request.method, request.target, request.body, common::now(),
                             request.get_header_value("X-Tilva-Protocol")});
        auto &queue = replies_[request.method];
        if (!queue.empty()) {
            reply = std::move(queue.front());
            queue.pop_front();
        } else if (request.method == "GET") {
            reply.body = R"({"businesses":[],"products":[],"sales":[],"users":[]})";
        } else {
            reply.body = acceptedPush(request.body);
        }
        if (reply.hold) {
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_ || stopping_; });
            --held_;
        }
    }
    response.status = reply.status;
    response.set_content(reply.body, "application/json");
}

} // namespace tilva::sync::test
