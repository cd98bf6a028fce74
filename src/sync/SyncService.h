#pragma once

#include "common/Json.h"
#include "common/Time.h"
#include "domain/BusinessRepository.h"
#include "domain/CashRepository.h"
#include "domain/CashierRepository.h"
#include "domain/CustomerRepository.h"
#include "domain/ProductRepository.h"
#include "domain/RefundRepository.h"
#include "domain/SaleRepository.h"
#include "domain/StockDocumentRepository.h"
#include "domain/StockMovementRepository.h"
#include "domain/SyncRunner.h"
#include "domain/TillRepository.h"
#include "domain/TransactionRunner.h"
#include "storage/LocalStorage.h"
#include "sync/ApiClient.h"
#include "sync/RecordKinds.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tilva::sync {

// Exchanges the local records with the remote service: one run sends every record changed
// since the last successful run (the push), stores every record the remote service changed
// since then (the pull), and moves the mark. Calls block; run them off the GUI thread. Safe
// to call from several threads: only one run, push or pull works at a time, the others give
// way at once.
class SyncService final : public domain::SyncRunner
{
public:
    // The local key-value store key of the mark: ISO-8601 UTC text of the start of the last
    // successful run, on this till's clock, since its records are stamped with it.
    static constexpr const char *LAST_SYNC_KEY = storage::LocalStorage::kSyncMarkKey;
    // The key of the pull's own mark: the remote service's clock as its last answered pull
    // told it ("serverTime"), or this till's start of that pull when the service tells none.
    static constexpr const char *LAST_PULL_KEY = storage::LocalStorage::kPullMarkKey;
    static constexpr const char *SESSION_KEY = storage::LocalStorage::kSessionKey;
    // The mark of the records of the session's business when it lags behind the run's mark: a
    // run whose session names no business sends only the shop's details, yet moves the mark,
    // so what the till has never sent of its business waits here for the first run that can
    // send it (after a login). Absent: those records follow the run's mark.
    static constexpr const char *BUSINESS_RECORDS_MARK_KEY = "tilva_business_records_sync_time";
    // Records per push request: a large first run goes out in several bounded requests, so no
    // request outgrows what the remote service accepts or what it can take in within the
    // client's time limit.
    static constexpr std::size_t MAX_RECORDS_PER_PUSH = 5000;
    // This till's clock, which stamps its records and the push mark.
    using Clock = std::function<common::Instant()>;

    // Shared, so that a run still going on a worker keeps what it uses alive. A pull stores
    // its records as one transaction of `transactions`, the runner over the repositories'
    // database. The marks and the session are read from, and the marks written to, `store`.
    SyncService(std::shared_ptr<domain::ProductRepository> products,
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
                std::size_t maxRecordsPerPush = MAX_RECORDS_PER_PUSH, Clock clock = common::now);
    SyncService(const SyncService &) = delete;
    SyncService &operator=(const SyncService &) = delete;

    // Push, then pull, then the mark moves to the time this run started, so a record changed
    // while the run waits on the network is sent by the next run; the pull mark moves to the
    // service's clock of the pull. Never throws: answers
    // "Sync completed. Pushed: {pushed}, Pulled: {pulled}", "Sync failed: {message}", or
    // "Sync already in progress" at once while another run, push or pull works.
    domain::SyncResult sync() override;
    // Pushes only; the mark stays. Does nothing while another run works; failures are logged.
    void push();
    // Pulls only, then moves the pull mark; the push mark stays, since nothing was sent. Does
    // nothing while another run works; failures are logged and leave the marks.
    void pull();

    // Sends the records changed since `since`: every business, and with a session the
    // session's account's business's records of every other kind, at most maxRecordsPerPush to
    // a request, each request with every kind's list. Sends nothing when there is nothing. Answers
    // how many records it sent; throws the first failing request's failure, or when an answer
    // does not name every kind the request held records of (an older server skips them).
    int pushChanges(common::Instant since);
    // The same, the shop's details changed since `since` and the business's records changed
    // since `businessRecordsSince`.
    int pushChanges(common::Instant since, common::Instant businessRecordsSince);
    // Asks for the records changed since `since` and stores them in one transaction,
    // kind by kind in the order of the table of kinds. Answers how many it stored; throws on
    // the first failure, after committing the records stored before it.
    int pullChanges(common::Instant since);
    struct Pulled
    {
        // The records stored.
        int stored = 0;
        // The answer's serverTime; none from a service that does not tell its clock.
        std::optional<common::Instant> serverTime;
    };
    // The same, with the service's clock of the answer.
    Pulled pullSince(common::Instant since);

    // Runs a whole sync to bring the named account here; the name narrows nothing. True once
    // the run has ended, whatever its result.
    bool pullUser(const std::string &username) override;
    // Whether any record that a push would send changed since the mark; false on any failure.
    bool hasPendingChanges() override;
    bool isSyncing() override { return syncing_.load(); }

    // The stored mark; 1970-01-01T00:00:00.000Z when none is stored. Throws TimeParseError
    // when the stored text is not a date.
    common::Instant readMark() const;
    void storeMark(common::Instant mark);
    // Where the next pull starts, given the stored `mark`: the stored pull mark, or `mark`
    // when a till of before the pull mark keeps none. Without a mark (never synced, or reset
    // to sync everything again) the start of time, whatever pull mark is left.
    common::Instant readPullMark(common::Instant mark) const;
    void storePullMark(common::Instant mark);
    // Where the business's records of the next push start: the lagging mark kept under
    // BUSINESS_RECORDS_MARK_KEY, or `mark` when that is earlier or none is kept.
    common::Instant readBusinessRecordsMark(common::Instant mark) const;
    // Whose records a push sends. The session only names the account; its business is the
    // stored account's, as the auth check reads it, since anyone can edit the session file.
    struct Scope
    {
        // No readable session: only businesses are sent.
        bool hasSession = false;
        // The session names an account that this workstation does not hold (or holds
        // deleted): nothing is sent or received.
        bool unknownAccount = false;
        // The stored account's business; none when it has none.
        std::optional<std::string> businessId;
    };
    Scope readScope();

    // The `changes` member of the push body for `since`: every kind's list, always all.
    // Throws when the session names an account that is not stored here.
    Json changesSince(common::Instant since);
    Json changesSince(common::Instant since, common::Instant businessRecordsSince);
    // The number of records in such a member.
    static int countOf(const Json &changes);

private:
    // Moves the mark to `started` after a successful run that began at `previous`. A run that
    // could not send the business's records while the till held some unsent keeps their mark
    // at `previous` (or earlier).
    void moveMark(common::Instant started, common::Instant previous, bool sentBusinessRecords,
                  bool leftRecordsUnsent);
    // Whether the till holds records, of a business whose details and owner it holds, changed
    // since `since`: what a run without that business in its session leaves unsent.
    bool holdsBusinessRecordsChangedSince(common::Instant since);
    // Whether any account, product or sale of `businessId` changed since `since`.
    bool recordsOfChangedSince(const std::string &businessId, common::Instant since);
    // The push and its changes for a scope read once by the caller.
    int pushChanges(const Scope &scope, common::Instant since,
                    common::Instant businessRecordsSince);
    Json changesSince(const Scope &scope, common::Instant since,
                      common::Instant businessRecordsSince);
    // The repositories the table of kinds reads and stores through.
    SyncRepositories repositories() const;

    std::shared_ptr<domain::ProductRepository> products_;
    std::shared_ptr<domain::SaleRepository> sales_;
    std::shared_ptr<domain::BusinessRepository> businesses_;
    std::shared_ptr<domain::CashierRepository> cashiers_;
    std::shared_ptr<domain::TillRepository> tills_;
    std::shared_ptr<domain::StockMovementRepository> stockMovements_;
    std::shared_ptr<domain::RefundRepository> refunds_;
    std::shared_ptr<domain::CustomerRepository> customers_;
    std::shared_ptr<domain::CustomerPaymentRepository> customerPayments_;
    std::shared_ptr<domain::CashRepository> cash_;
    std::shared_ptr<domain::StockDocumentRepository> stockDocuments_;
    std::shared_ptr<domain::TransactionRunner> transactions_;
    std::shared_ptr<ApiClient> api_;
    storage::LocalStorage store_;
    std::size_t maxRecordsPerPush_;
    Clock clock_;
    std::atomic<bool> syncing_{false};
};

} // namespace tilva::sync
