#pragma once

#include <common/Time.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::syncserver {

// One record as it is kept: its kind (a name of the table of kinds, "sales" for one), its
// identifier, the business it belongs to (a business belongs to itself; empty when the record
// names none), its last change and its JSON text exactly as it will be sent back.
struct StoredRecord
{
    std::string kind;
    std::string id;
    std::string businessId;
    common::Instant updatedAt;
    std::string json;
};

// A till's token as the store lists it; the token itself is never kept, only its SHA-256.
struct TokenInfo
{
    std::string id; // short public name, used to revoke it
    std::string businessId;
    std::string label;
    common::Instant createdAt;
    std::optional<common::Instant> lastUsedAt;
    std::string sha256; // filled by useToken only
};

// The store cannot be reached in time (no connection free, the database does not answer): the
// request may be tried again later.
class StoreUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Any other failure of the store.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A push names a record that the store holds for another business: the push is refused whole.
class RecordOfAnotherBusiness : public StoreError
{
public:
    RecordOfAnotherBusiness(std::string kind, std::string id);
    const std::string &kind() const { return kind_; }
    const std::string &id() const { return id_; }

private:
    std::string kind_;
    std::string id_;
};

// A push changes a record of an insert-only kind that the store holds with another body: the
// push is refused whole, and the stored record stays as it was first written.
class ChangedInsertOnlyRecord : public StoreError
{
public:
    ChangedInsertOnlyRecord(std::string kind, std::string id);
};

// The server's records and tokens. Every answer comes from the store itself, never from the
// process's memory, so that several server processes may share one store. Safe to call from
// several threads. Failures throw StoreUnavailable or StoreError.
class SyncStore
{
public:
    virtual ~SyncStore() = default;

    // Writes every record in one transaction and stamps each written one with the store's own
    // arrival time. A record replaces the stored one with the same kind and id unless the
    // stored one changed later. A record named twice in one push is written once, as
    // newestOfEach picks it. Answers how many records were written; on failure nothing is
    // written. Throws RecordOfAnotherBusiness when a stored record with the same kind and id
    // belongs to another business (one that belongs to none is taken over), and
    // ChangedInsertOnlyRecord when one of an insert-only kind comes with a body other than the
    // stored one (the same body again is written as any resend).
    virtual int store(const std::vector<StoredRecord> &records) = 0;

    // The business of each stored record of `kind` whose id is among `ids`; the ids the store
    // does not hold are left out.
    virtual std::map<std::string, std::string> businessesOf(std::string_view kind,
                                                            const std::vector<std::string> &ids)
        = 0;

    // Every record that arrived strictly after `since`, only those of `business` when one is
    // given, read from one consistent picture of the store, each kind's oldest change first.
    // Answers the clock that stamps arrivals, read before that picture was taken: a record
    // left out of it was committed later, so it arrived after that time less the longest
    // push, which the pull overlap covers.
    virtual common::Instant
    forEachArrivedAfter(common::Instant since, const std::optional<std::string> &business,
                        const std::function<void(const StoredRecord &)> &visit)
        = 0;

    // Whether any of `businesses` holds a record of a kind a till of the first protocol does
    // not know; answered from an index, without reading the records.
    virtual bool usesLaterKinds(const std::vector<std::string> &businesses) = 0;

    virtual void addToken(const std::string &sha256, const TokenInfo &token) = 0;
    virtual std::vector<TokenInfo> tokens() = 0;
    // False when no token has that id.
    virtual bool revokeToken(const std::string &id) = 0;
    virtual bool hasTokens() = 0;
    // The token with that SHA-256 (hex), marked as used at `now`; nullopt when unknown.
    virtual std::optional<TokenInfo> useToken(const std::string &sha256, common::Instant now) = 0;
};

struct StoreOptions
{
    // Connections a process keeps to a database server at most.
    int poolSize = 8;
    // How long one request may wait for the database (a free connection, then the answer).
    std::chrono::milliseconds timeout{8000};
};

// One record per kind and id, in the order they first appear: the newest change, the last one
// sent when two are equal.
std::vector<const StoredRecord *> newestOfEach(const std::vector<StoredRecord> &records);

// Throws ChangedInsertOnlyRecord when `incoming` is of an insert-only kind and its body is not
// `heldBody`, the stored body of the same kind and id, and either of them never changes.
void refuseChangedInsertOnly(const StoredRecord &incoming, std::string_view heldBody);

bool isPostgresUrl(const std::string &db);

// A PostgreSQL store for a "postgresql://" or "postgres://" address, a SQLite file otherwise.
// Creates or upgrades the schema.
std::unique_ptr<SyncStore> openStore(const std::string &db, const StoreOptions &options = {});

} // namespace tilva::syncserver
