#include "SqliteSyncStore.h"

#include <sync/RecordKinds.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace tilva::syncserver {

namespace {

constexpr int kSchemaVersion = 4;
constexpr std::int64_t kCheckpointBytes = std::int64_t{32} * 1024 * 1024;
// A token's last use is written at most this often, so that pulls do not all write.
constexpr std::int64_t kLastUseStepMs = 60 * 1000;

std::int64_t millis(common::Instant instant)
{
    return static_cast<std::int64_t>(common::toMillis(instant));
}

TokenInfo tokenFrom(const Statement &row)
{
    TokenInfo token;
    token.id = row.columnText(0);
    token.businessId = row.columnText(1);
    token.label = row.columnText(2);
    token.createdAt = common::fromMillis(row.columnInt64(3));
    if (!row.columnIsNull(4)) {
        token.lastUsedAt = common::fromMillis(row.columnInt64(4));
    }
    return token;
}

} // namespace

SqliteSyncStore::SqliteSyncStore(const std::string &path)
    : db_(path)
{
    db_.exec("PRAGMA busy_timeout = 5000");
    // Records are about a kilobyte: 16 KB pages hold more of them, so a push writes fewer
    // pages and the key indexes are shallower. Only takes effect on a new store.
    db_.exec("PRAGMA page_size = 16384");
    {
        Statement journal(db_, "PRAGMA journal_mode = WAL");
        journal.step();
        if (journal.columnText(0) != "wal") {
            throw SqliteError("Le journal WAL n'a pas pu être activé pour " + path);
        }
    }
    // A record acknowledged to a till must survive a power cut.
    db_.exec("PRAGMA synchronous = FULL");
    // A first run writes and reads back the whole shop (tens of megabytes): a roomier page
    // cache keeps the key indexes in memory instead of rereading them for every record.
    db_.exec("PRAGMA cache_size = -65536");
    db_.exec("PRAGMA temp_store = MEMORY");
    // Checkpoints every 32 MB of log rather than every 4 MB: index pages touched by every
    // push are then copied into the file once per batch of pushes, not once per push. The
    // limit counts pages, whose size depends on when the store was made.
    std::int64_t pageBytes = 0;
    std::int64_t current = 0;
    // Read and finished at once: a statement left open would lock the tables that the upgrade
    // below changes.
    {
        Statement pageSize(db_, "PRAGMA page_size");
        pageSize.step();
        pageBytes = pageSize.columnInt64(0);
        Statement version(db_, "PRAGMA user_version");
        version.step();
        current = version.columnInt64(0);
    }
    const auto pages = std::max<std::int64_t>(1, kCheckpointBytes / pageBytes);
    db_.exec(("PRAGMA wal_autocheckpoint = " + std::to_string(pages)).c_str());

    if (current > kSchemaVersion) {
        throw SqliteError("La base " + path + " vient d'une version plus récente du serveur");
    }
    if (current == kSchemaVersion) {
        return;
    }
    Transaction tx(db_);
    if (current < 1) {
        db_.exec("CREATE TABLE records ("
                 " kind TEXT NOT NULL,"
                 " id TEXT NOT NULL,"
                 " updated_at INTEGER NOT NULL," // milliseconds since 1970, UTC
                 " body TEXT NOT NULL,"
                 " PRIMARY KEY (kind, id))");
    }
    if (current < 2) {
        // Version 2: the business of each record, for the tokens' scope, and the server's own
        // arrival time, which pulls select on.
        db_.exec("ALTER TABLE records ADD COLUMN business_id TEXT NOT NULL DEFAULT ''");
        db_.exec("ALTER TABLE records ADD COLUMN arrived_at INTEGER NOT NULL DEFAULT 0");
        {
            // Records kept before arrival times existed count as arriving now: every till gets
            // them once more, which is harmless, rather than missing any.
            Statement backfill(db_,
                               "UPDATE records SET arrived_at = ?1, business_id = CASE"
                               " WHEN kind = 'businesses' THEN id"
                               " ELSE coalesce(CAST(json_extract(body, '$.businessId') AS TEXT),"
                               " '') END");
            backfill.bind(1, millis(common::now()));
            backfill.step();
        }
        db_.exec("DROP INDEX IF EXISTS records_updated_at");
        db_.exec("CREATE INDEX records_arrived_at ON records (arrived_at)");
        db_.exec("CREATE INDEX records_business ON records (business_id, arrived_at)");
        db_.exec("CREATE TABLE tokens ("
                 " sha256 TEXT PRIMARY KEY,"
                 " id TEXT NOT NULL UNIQUE,"
                 " business_id TEXT NOT NULL,"
                 " label TEXT NOT NULL,"
                 " created_at INTEGER NOT NULL,"
                 " last_used_at INTEGER)");
    }
    // Version 3: a business record belonged to itself, so that no till token could ever write
    // it. It now belongs to the business of its owner (its "userId") when the store holds that
    // user, and to none otherwise until a push claims it; the tills get it once more.
    if (current < 3) {
        Statement rescope(db_, "UPDATE records SET arrived_at = ?1, business_id = coalesce(("
                               "SELECT owner.business_id FROM records AS owner"
                               " WHERE owner.kind = 'users'"
                               " AND owner.id = json_extract(records.body, '$.userId')), '')"
                               " WHERE kind = 'businesses' AND business_id = id");
        rescope.bind(1, millis(common::now()));
        rescope.step();
    }
    if (current < 4) {
        // Version 4: whether a business holds records of a given kind, asked at every push of
        // a till of the first protocol, is found in this index rather than among its records.
        db_.exec("CREATE INDEX records_business_kind ON records (business_id, kind)");
    }
    db_.exec("PRAGMA user_version = 4");
    tx.commit();
}

int SqliteSyncStore::store(const std::vector<StoredRecord> &records)
{
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    // The stored row gives way to an equal or newer change, never to an older one, and never
    // to a record of another business that happens to use the same id.
    Statement upsert(db_,
                     "INSERT INTO records (kind, id, business_id, updated_at, arrived_at, body)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
                     " ON CONFLICT (kind, id) DO UPDATE"
                     " SET business_id = excluded.business_id,"
                     " updated_at = excluded.updated_at, arrived_at = excluded.arrived_at,"
                     " body = excluded.body"
                     " WHERE excluded.updated_at >= records.updated_at"
                     " AND (records.business_id = excluded.business_id"
                     " OR records.business_id = '')");
    // Why a record was not written: an older change, or another business's record.
    Statement holder(db_, "SELECT business_id FROM records WHERE kind = ?1 AND id = ?2");
    Statement held(db_, "SELECT body FROM records WHERE kind = ?1 AND id = ?2 AND"
                        " (business_id = ?3 OR business_id = '')");
    const auto arrivedAt = millis(common::now());
    int written = 0;
    for (const StoredRecord *record : newestOfEach(records)) {
        const sync::RecordKind *kind = sync::findRecordKind(record->kind);
        if (kind && kind->neverChanges) {
            held.bind(1, record->kind);
            held.bind(2, record->id);
            held.bind(3, record->businessId);
            if (held.step()) {
                refuseChangedInsertOnly(*record, held.columnView(0));
            }
            held.reset();
        }
        upsert.bind(1, record->kind);
        upsert.bind(2, record->id);
        upsert.bind(3, record->businessId);
        upsert.bind(4, millis(record->updatedAt));
        upsert.bind(5, arrivedAt);
        upsert.bind(6, record->json);
        upsert.step();
        const int changed = db_.changes();
        upsert.reset();
        written += changed;
        if (changed > 0) {
            continue;
        }
        holder.bind(1, record->kind);
        holder.bind(2, record->id);
        if (holder.step() && holder.columnView(0) != record->businessId
            && !holder.columnView(0).empty()) {
            throw RecordOfAnotherBusiness(record->kind, record->id);
        }
        holder.reset();
    }
    tx.commit();
    return written;
}

std::map<std::string, std::string>
SqliteSyncStore::businessesOf(std::string_view kind, const std::vector<std::string> &ids)
{
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT business_id FROM records WHERE kind = ?1 AND id = ?2");
    std::map<std::string, std::string> out;
    for (const auto &id : ids) {
        select.bind(1, kind);
        select.bind(2, id);
        if (select.step()) {
            out[id] = select.columnText(0);
        }
        select.reset();
    }
    return out;
}

common::Instant
SqliteSyncStore::forEachArrivedAfter(common::Instant since,
                                     const std::optional<std::string> &business,
                                     const std::function<void(const StoredRecord &)> &visit)
{
    std::lock_guard lock(mutex_);
    // Arrivals are stamped with this process's clock inside the writing transaction, so what
    // was stamped before this reading is committed and seen, or another process's push still
    // committing, which the overlap covers.
    const common::Instant readAt = common::now();
    // One statement reads one consistent picture of the store.
    Statement select(db_, business ? "SELECT kind, id, business_id, updated_at, body FROM records"
                                     " WHERE business_id = ?2 AND arrived_at > ?1"
                                     " ORDER BY updated_at, kind, id"
                                   : "SELECT kind, id, business_id, updated_at, body FROM records"
                                     " WHERE arrived_at > ?1 ORDER BY updated_at, kind, id");
    select.bind(1, millis(since));
    if (business) {
        select.bind(2, *business);
    }
    StoredRecord record;
    while (select.step()) {
        // Assigned in place: the one record's buffers are reused from row to row.
        record.kind.assign(select.columnView(0));
        record.id.assign(select.columnView(1));
        record.businessId.assign(select.columnView(2));
        record.updatedAt = common::fromMillis(select.columnInt64(3));
        record.json.assign(select.columnView(4));
        visit(record);
    }
    return readAt;
}

bool SqliteSyncStore::usesLaterKinds(const std::vector<std::string> &businesses)
{
    // The kinds' names are the table's own, never a request's.
    std::string later;
    for (const auto &kind : sync::recordKinds()) {
        if (!sync::isFirstProtocolKind(kind.name)) {
            later += (later.empty() ? "'" : ",'") + std::string(kind.name) + "'";
        }
    }
    if (later.empty() || businesses.empty()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    Statement select(db_, ("SELECT EXISTS (SELECT 1 FROM records WHERE business_id = ?1"
                           " AND kind IN ("
                           + later + "))")
                              .c_str());
    for (const auto &business : businesses) {
        select.bind(1, business);
        select.step();
        const bool uses = select.columnInt64(0) != 0;
        select.reset();
        if (uses) {
            return true;
        }
    }
    return false;
}

void SqliteSyncStore::addToken(const std::string &sha256, const TokenInfo &token)
{
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO tokens (sha256, id, business_id, label, created_at)"
                          " VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, sha256);
    insert.bind(2, token.id);
    insert.bind(3, token.businessId);
    insert.bind(4, token.label);
    insert.bind(5, millis(token.createdAt));
    insert.step();
}

std::vector<TokenInfo> SqliteSyncStore::tokens()
{
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT id, business_id, label, created_at, last_used_at FROM tokens"
                          " ORDER BY business_id, created_at, id");
    std::vector<TokenInfo> out;
    while (select.step()) {
        out.push_back(tokenFrom(select));
    }
    return out;
}

bool SqliteSyncStore::revokeToken(const std::string &id)
{
    std::lock_guard lock(mutex_);
    Statement remove(db_, "DELETE FROM tokens WHERE id = ?1");
    remove.bind(1, id);
    remove.step();
    return db_.changes() > 0;
}

bool SqliteSyncStore::hasTokens()
{
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT EXISTS (SELECT 1 FROM tokens)");
    select.step();
    return select.columnInt64(0) != 0;
}

std::optional<TokenInfo> SqliteSyncStore::useToken(const std::string &sha256, common::Instant now)
{
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT id, business_id, label, created_at, last_used_at, sha256"
                          " FROM tokens WHERE sha256 = ?1");
    select.bind(1, sha256);
    if (!select.step()) {
        return std::nullopt;
    }
    auto token = tokenFrom(select);
    token.sha256 = select.columnText(5);
    select.reset();
    if (!token.lastUsedAt || millis(*token.lastUsedAt) < millis(now) - kLastUseStepMs) {
        Statement touch(db_, "UPDATE tokens SET last_used_at = ?2 WHERE sha256 = ?1");
        touch.bind(1, sha256);
        touch.bind(2, millis(now));
        touch.step();
        token.lastUsedAt = now;
    }
    return token;
}

} // namespace tilva::syncserver
