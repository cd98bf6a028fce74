#include "sync/SyncService.h"

#include "common/Logger.h"
#include "storage/LocalStorage.h"
#include "sync/ApiError.h"
#include "sync/RecordKinds.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tilva::sync {

namespace {

constexpr const char *kSyncPath = "/api/sync";

// A push body's `changes` with a list of every kind, all empty.
Json emptyChanges()
{
    Json changes = Json::object();
    for (const RecordKind &kind : recordKinds()) {
        changes[std::string(kind.name)] = Json::array();
    }
    return changes;
}

// Clears the running flag however the work ends.
class RunningFlag
{
public:
    // Swaps false for true in one atomic step, so of two threads arriving together only one is
    // granted the flag. The caller must test acquired() before working.
    explicit RunningFlag(std::atomic<bool> &flag)
        : flag_(flag)
    {
        bool expected = false;
        acquired_ = flag_.compare_exchange_strong(expected, true);
    }
    ~RunningFlag()
    {
        // A refused object must leave the flag alone; clearing it would let a third run start
        // while the holder still works.
        if (acquired_) {
            flag_.store(false);
        }
    }
    RunningFlag(const RunningFlag &) = delete;
    RunningFlag &operator=(const RunningFlag &) = delete;

    bool acquired() const { return acquired_; }

private:
    std::atomic<bool> &flag_;
    bool acquired_ = false;
};

// Logs a failure under the given line, with its message when it has one.
void logFailure(const char *line, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception &e) {
        common::logger().error(line, e);
    } catch (...) {
        common::logger().error(line);
    }
}

std::string failureMessage(std::exception_ptr failure, const ApiClient &api)
{
    // A failed exchange reads plainly; the technical text has gone to the log.
    std::string message = plainReason(failure, api.resolveUrl(""));
    if (!message.empty())
        return message;
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception &e) {
        message = e.what();
    } catch (...) {
    }
    return message.empty() ? std::string("Unknown error") : message;
}

// A list of the pull answer: none when the member is missing or null.
const Json *receivedList(const Json &answer, std::string_view kind)
{
    const auto it = answer.find(kind);
    if (it == answer.end() || it->is_null()) {
        return nullptr;
    }
    if (!it->is_array()) {
        throw std::runtime_error("Réponse de synchronisation invalide : « " + std::string(kind)
                                 + " » n'est pas une liste");
    }
    return &*it;
}

// The pull answer's serverTime: none when the member is missing, as from an older service.
std::optional<common::Instant> serverTimeOf(const Json &answer)
{
    const auto it = answer.find("serverTime");
    if (it == answer.end() || it->is_null()) {
        return std::nullopt;
    }
    // A clock that cannot be read would leave the pull mark nowhere sound.
    const auto time
        = it->is_string() ? common::tryParseIso(it->get_ref<const std::string &>()) : std::nullopt;
    if (!time) {
        throw std::runtime_error(
            "Réponse de synchronisation invalide : « serverTime » n'est pas une date");
    }
    return time;
}

// A run for an account this workstation does not know would push and pull for whoever the
// session file claims to be.
[[noreturn]] void refuseUnknownAccount()
{
    throw std::runtime_error(
        "Session invalide : le compte de la session n'existe pas sur ce poste");
}

[[noreturn]] void refuseUnknownKind(std::string_view kind)
{
    throw std::runtime_error("le serveur ne connaît pas « " + std::string(kind)
                             + " » ; mettez à jour le serveur de synchronisation");
}

// Refuses a push answer that leaves out a kind the request held records of: the mark moved
// past them would never send them again.
void checkStoredKinds(const Json &batch, const Json &answer)
{
    const Json *named = nullptr;
    if (answer.is_object()) {
        const auto it = answer.find("storedKinds");
        if (it != answer.end() && it->is_object()) {
            named = &*it;
        }
    }
    for (const RecordKind &kind : recordKinds()) {
        const auto list = batch.find(kind.name);
        if (list == batch.end() || list->empty()) {
            continue;
        }
        const std::string name(kind.name);
        // A server of before the table of kinds names none: it answers 200 and skips the
        // kinds it does not know.
        const bool stored = named ? named->contains(name) : isFirstProtocolKind(kind.name);
        if (!stored) {
            refuseUnknownKind(kind.name);
        }
    }
}

// The kind named by the server's refusal of a kind it does not know, if that is the refusal.
std::optional<std::string> unknownKindOf(const ApiError &error)
{
    constexpr std::string_view prefix = "Type d'enregistrement inconnu dans \"changes\" : \"";
    const std::string text = error.what();
    if (error.statusCode() != 400 || text.size() <= prefix.size() + 1
        || text.compare(0, prefix.size(), prefix) != 0 || text.back() != '"') {
        return std::nullopt;
    }
    return text.substr(prefix.size(), text.size() - prefix.size() - 1);
}

} // namespace

SyncService::SyncService(std::shared_ptr<domain::ProductRepository> products,
                         std::shared_ptr<domain::SaleRepository> sales,
                         std::shared_ptr<domain::BusinessRepository> businesses,
                         std::shared_ptr<domain::CashierRepository> cashiers,
                         std::shared_ptr<domain::TillRepository> tills,
                         std::shared_ptr<domain::StockMovementRepository> stockMovements,
                         std::shared_ptr<domain::RefundRepository> refunds,
                         std::shared_ptr<domain::CustomerRepository> customers,
                         std::shared_ptr<domain::CustomerPaymentRepository> customerPayments,
                         std::shared_ptr<domain::CashRepository> cash,
                         std::shared_ptr<domain::StockDocumentRepository> stockDocuments,
                         std::shared_ptr<domain::TransactionRunner> transactions,
                         std::shared_ptr<ApiClient> api, storage::LocalStorage store,
                         std::size_t maxRecordsPerPush, Clock clock)
    : products_(std::move(products))
    , sales_(std::move(sales))
    , businesses_(std::move(businesses))
    , cashiers_(std::move(cashiers))
    , tills_(std::move(tills))
    , stockMovements_(std::move(stockMovements))
    , refunds_(std::move(refunds))
    , customers_(std::move(customers))
    , customerPayments_(std::move(customerPayments))
    , cash_(std::move(cash))
    , stockDocuments_(std::move(stockDocuments))
    , transactions_(std::move(transactions))
    , api_(std::move(api))
    , store_(std::move(store))
    , maxRecordsPerPush_(maxRecordsPerPush > 0 ? maxRecordsPerPush : 1)
    , clock_(std::move(clock))
{
    if (!products_ || !sales_ || !businesses_ || !cashiers_ || !tills_ || !stockMovements_
        || !refunds_ || !customers_ || !customerPayments_ || !cash_ || !stockDocuments_
        || !transactions_ || !api_ || !clock_) {
        throw std::invalid_argument(
            "SyncService: a repository, the transaction runner, the client or the clock is "
            "missing");
    }
}

domain::SyncResult SyncService::sync()
{
    RunningFlag running(syncing_);
    if (!running.acquired()) {
        return {false, "Sync already in progress"};
    }
    try {
        // Taken before the push: whatever changes while the run waits on the network is
        // later than the new mark and goes out with the next run.
        const common::Instant started = clock_();
        const common::Instant mark = readMark();
        const common::Instant pullMark = readPullMark(mark);
        const Scope scope = readScope();
        if (scope.unknownAccount) {
            refuseUnknownAccount();
        }
        const common::Instant businessRecordsMark = readBusinessRecordsMark(mark);
        // Looked at before the pull, whose records are the server's already. Only a till that
        // keeps no lagging mark yet needs to look.
        const bool leftUnsent = !scope.businessId && !store_.getItem(BUSINESS_RECORDS_MARK_KEY)
                                && holdsBusinessRecordsChangedSince(businessRecordsMark);
        const int pushed = pushChanges(scope, mark, businessRecordsMark);
        const Pulled pulled = pullSince(pullMark);
        storePullMark(pulled.serverTime.value_or(started));
        moveMark(started, mark, scope.businessId.has_value(), leftUnsent);
        return {true, "Sync completed. Pushed: " + std::to_string(pushed)
                          + ", Pulled: " + std::to_string(pulled.stored)};
    } catch (...) {
        const auto failure = std::current_exception();
        logFailure("Sync failed", failure);
        return {false, "Sync failed: " + failureMessage(failure, *api_)};
    }
}

void SyncService::push()
{
    RunningFlag running(syncing_);
    if (!running.acquired()) {
        return;
    }
    try {
        const common::Instant mark = readMark();
        pushChanges(mark, readBusinessRecordsMark(mark));
    } catch (...) {
        logFailure("Push failed", std::current_exception());
    }
}

void SyncService::pull()
{
    RunningFlag running(syncing_);
    if (!running.acquired()) {
        return;
    }
    try {
        const common::Instant started = clock_();
        const common::Instant pullMark = readPullMark(readMark());
        if (readScope().unknownAccount) {
            refuseUnknownAccount();
        }
        const Pulled pulled = pullSince(pullMark);
        storePullMark(pulled.serverTime.value_or(started));
    } catch (...) {
        logFailure("Pull failed", std::current_exception());
    }
}

Json SyncService::changesSince(common::Instant since)
{
    return changesSince(since, since);
}

Json SyncService::changesSince(common::Instant since, common::Instant businessRecordsSince)
{
    return changesSince(readScope(), since, businessRecordsSince);
}

Json SyncService::changesSince(const Scope &scope, common::Instant since,
                               common::Instant businessRecordsSince)
{
    if (scope.unknownAccount) {
        refuseUnknownAccount();
    }
    const SyncRepositories repositories = this->repositories();
    Json changes = emptyChanges();
    for (const RecordKind &kind : recordKinds()) {
        // Without a business in its session, a till sends only the records that are their own
        // business.
        const bool itself = kind.owner == RecordKind::Owner::Itself;
        if (itself || scope.businessId) {
            changes[std::string(kind.name)] = kind.changesSince(
                repositories, itself ? since : businessRecordsSince, scope.businessId.value_or(""));
        }
    }
    return changes;
}

// Adds up the list lengths: two businesses, no products, five sales and one user give 8.
int SyncService::countOf(const Json &changes)
{
    std::size_t count = 0;
    for (const auto &item : changes.items()) {
        count += item.value().size();
    }
    return static_cast<int>(count);
}

int SyncService::pushChanges(common::Instant since)
{
    return pushChanges(since, since);
}

int SyncService::pushChanges(common::Instant since, common::Instant businessRecordsSince)
{
    return pushChanges(readScope(), since, businessRecordsSince);
}

int SyncService::pushChanges(const Scope &scope, common::Instant since,
                             common::Instant businessRecordsSince)
{
    try {
        Json changes = changesSince(scope, since, businessRecordsSince);
        const std::size_t count = static_cast<std::size_t>(countOf(changes));
        // The records go out in the order of the kinds, each request filled up to the limit
        // before the next one starts.
        const auto kinds = recordKinds();
        std::size_t kind = 0;
        std::size_t index = 0;
        for (std::size_t sent = 0; sent < count;) {
            Json batch = emptyChanges();
            std::size_t inBatch = 0;
            while (inBatch < maxRecordsPerPush_ && kind < kinds.size()) {
                const std::string name(kinds[kind].name);
                Json &list = changes[name];
                if (index >= list.size()) {
                    ++kind;
                    index = 0;
                    continue;
                }
                batch[name].push_back(std::move(list[index++]));
                ++inBatch;
            }
            Json body = Json::object();
            body["changes"] = std::move(batch);
            Json answer;
            try {
                answer = api_->post(kSyncPath, body);
            } catch (const ApiError &error) {
                if (const auto kind = unknownKindOf(error)) {
                    refuseUnknownKind(*kind);
                }
                throw;
            }
            checkStoredKinds(body["changes"], answer);
            sent += inBatch;
        }
        return static_cast<int>(count);
    } catch (...) {
        logFailure("Error during pushChanges", std::current_exception());
        throw;
    }
}

int SyncService::pullChanges(common::Instant since)
{
    return pullSince(since).stored;
}

SyncService::Pulled SyncService::pullSince(common::Instant since)
{
    try {
        const Json answer
            = api_->get(std::string(kSyncPath) + "?lastSyncTime=" + common::toIso(since));
        if (answer.is_null()) {
            return {};
        }
        if (!answer.is_object()) {
            throw std::runtime_error("Réponse de synchronisation invalide : un objet est attendu");
        }
        const std::optional<common::Instant> serverTime = serverTimeOf(answer);
        // Every list is checked before any record is stored.
        const auto kinds = recordKinds();
        std::vector<const Json *> lists;
        lists.reserve(kinds.size());
        for (const RecordKind &kind : kinds) {
            lists.push_back(receivedList(answer, kind.name));
        }
        const SyncRepositories repositories = this->repositories();
        const auto storeOne = [&](std::size_t kind, const Json &record) {
            kinds[kind].store(repositories, record);
        };

        int stored = 0;
        std::exception_ptr failure;
        // One transaction for the whole pull, each record under a savepoint of its own: a
        // failing record undoes only itself, and the outer transaction still commits the
        // records stored before it.
        transactions_->run([&] {
            for (std::size_t kind = 0; kind < lists.size(); ++kind) {
                if (!lists[kind]) {
                    continue;
                }
                for (const Json &record : *lists[kind]) {
                    try {
                        transactions_->run([&] { storeOne(kind, record); });
                    } catch (...) {
                        failure = std::current_exception();
                        return;
                    }
                    ++stored;
                }
            }
        });
        if (failure) {
            std::rethrow_exception(failure);
        }
        return {stored, serverTime};
    } catch (...) {
        logFailure("Error during pullChanges", std::current_exception());
        throw;
    }
}

bool SyncService::pullUser(const std::string &username)
{
    static_cast<void>(username);
    try {
        common::logger().warn("pullUser: Triggering full sync to ensure user data is present");
        sync();
        return true;
    } catch (...) {
        logFailure("pullUser failed", std::current_exception());
        return false;
    }
}

bool SyncService::hasPendingChanges()
{
    try {
        const common::Instant mark = readMark();
        const Scope scope = readScope();
        if (scope.unknownAccount) {
            return false;
        }
        if (!businesses_->findChanges(mark).empty()) {
            return true;
        }
        if (!scope.businessId) {
            return false;
        }
        return recordsOfChangedSince(*scope.businessId, readBusinessRecordsMark(mark));
    } catch (...) {
        return false;
    }
}

void SyncService::storeMark(common::Instant mark)
{
    store_.set(storage::LocalStorage::Key::SyncMark, common::toIso(mark));
}

bool SyncService::recordsOfChangedSince(const std::string &businessId, common::Instant since)
{
    // Through the table of kinds, so that a kind added there is looked at here too.
    const SyncRepositories repositories = this->repositories();
    const auto kinds = recordKinds();
    return std::any_of(kinds.begin(), kinds.end(), [&](const RecordKind &kind) {
        return kind.owner == RecordKind::Owner::Named
               && !kind.changesSince(repositories, since, businessId).empty();
    });
}

bool SyncService::holdsBusinessRecordsChangedSince(common::Instant since)
{
    for (const domain::Business &details : businesses_->findChanges(common::fromMillis(0))) {
        const auto owner
            = details.userId.hasValue() ? cashiers_->findById(*details.userId) : std::nullopt;
        if (owner && owner->businessId.hasValue() && !owner->businessId->empty()
            && recordsOfChangedSince(*owner->businessId, since)) {
            return true;
        }
    }
    return false;
}

void SyncService::moveMark(common::Instant started, common::Instant previous,
                           bool sentBusinessRecords, bool leftRecordsUnsent)
{
    // One mark for every kind, except that the business's records keep the older one until a
    // run has sent them; once every kind moves on its own acknowledgement, this goes.
    if (sentBusinessRecords) {
        store_.removeItem(BUSINESS_RECORDS_MARK_KEY);
    } else if (leftRecordsUnsent) {
        store_.setItem(BUSINESS_RECORDS_MARK_KEY, common::toIso(previous));
    }
    storeMark(started);
}

common::Instant SyncService::readBusinessRecordsMark(common::Instant mark) const
{
    const auto stored = store_.getItem(BUSINESS_RECORDS_MARK_KEY);
    if (!stored || stored->empty()) {
        return mark;
    }
    return std::min(mark, common::parseIso(*stored));
}

void SyncService::storePullMark(common::Instant mark)
{
    store_.set(storage::LocalStorage::Key::PullMark, common::toIso(mark));
}

common::Instant SyncService::readPullMark(common::Instant mark) const
{
    if (mark == common::fromMillis(0)) {
        return mark;
    }
    const auto stored = store_.get(storage::LocalStorage::Key::PullMark);
    if (!stored || stored->empty()) {
        return mark;
    }
    return common::parseIso(*stored);
}

common::Instant SyncService::readMark() const
{
    const auto stored = store_.get(storage::LocalStorage::Key::SyncMark);
    if (!stored || stored->empty()) {
        return common::fromMillis(0);
    }
    return common::parseIso(*stored);
}

SyncService::Scope SyncService::readScope()
{
    Scope scope;
    Json session;
    try {
        session = store_.session().value_or(Json(nullptr));
    } catch (...) {
        return scope;
    }
    if (!session.is_object()) {
        return scope;
    }
    scope.hasSession = true;
    std::string userId;
    if (const auto user = session.find("user"); user != session.end() && user->is_object()) {
        if (const auto id = user->find("id"); id != user->end() && id->is_string()) {
            userId = id->get<std::string>();
        }
    }
    // A failing read raises, so the run fails instead of taking the account for unknown.
    const std::optional<domain::Cashier> account
        = userId.empty() ? std::nullopt : cashiers_->findById(userId);
    if (!account) {
        scope.unknownAccount = true;
        return scope;
    }
    if (account->businessId.hasValue() && !account->businessId->empty()) {
        scope.businessId = *account->businessId;
    }
    return scope;
}

SyncRepositories SyncService::repositories() const
{
    return {*businesses_,     *products_, *sales_,     *cashiers_,         *tills_,
            *stockMovements_, *refunds_,  *customers_, *customerPayments_, *cash_,
            *stockDocuments_};
}

} // namespace tilva::sync
