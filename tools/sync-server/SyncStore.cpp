#include "SyncStore.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tilva::syncserver {

namespace {

constexpr int kSchemaVersion = 1;
constexpr std::int64_t kCheckpointBytes = std::int64_t{32} * 1024 * 1024;

} // namespace

SyncStore::SyncStore(const std::string &path)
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
    Statement pageSize(db_, "PRAGMA page_size");
    pageSize.step();
    const auto pages = std::max<std::int64_t>(1, kCheckpointBytes / pageSize.columnInt64(0));
    db_.exec(("PRAGMA wal_autocheckpoint = " + std::to_string(pages)).c_str());

    Statement version(db_, "PRAGMA user_version");
    version.step();
    const auto current = version.columnInt64(0);
    if (current > kSchemaVersion) {
        throw SqliteError("La base " + path + " vient d'une version plus récente du serveur");
    }
    if (current < kSchemaVersion) {
        Transaction tx(db_);
        db_.exec("CREATE TABLE IF NOT EXISTS records ("
                 " kind TEXT NOT NULL,"
                 " id TEXT NOT NULL,"
                 " updated_at INTEGER NOT NULL," // milliseconds since 1970, UTC
                 " body TEXT NOT NULL,"
                 " PRIMARY KEY (kind, id))");
        db_.exec("CREATE INDEX IF NOT EXISTS records_updated_at ON records (updated_at)");
        db_.exec("PRAGMA user_version = 1");
        tx.commit();
    }
}

int SyncStore::store(const std::vector<StoredRecord> &records)
{
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    // The stored row gives way to an equal or newer change, never to an older one.
    Statement upsert(db_, "INSERT INTO records (kind, id, updated_at, body) VALUES (?1, ?2, ?3, ?4)"
                          " ON CONFLICT (kind, id) DO UPDATE"
                          " SET updated_at = excluded.updated_at, body = excluded.body"
                          " WHERE excluded.updated_at >= records.updated_at");
    int written = 0;
    for (const auto &record : records) {
        upsert.bind(1, record.kind);
        upsert.bind(2, record.id);
        upsert.bind(3, static_cast<std::int64_t>(common::toMillis(record.updatedAt)));
        upsert.bind(4, record.json);
        upsert.step();
        written += db_.changes();
        upsert.reset();
    }
    tx.commit();
    return written;
}

void SyncStore::forEachChangedAfter(common::Instant since,
                                    const std::function<void(const StoredRecord &)> &visit)
{
    std::lock_guard lock(mutex_);
    // One statement reads one consistent picture of the store.
    Statement select(db_, "SELECT kind, id, updated_at, body FROM records WHERE updated_at > ?1"
                          " ORDER BY updated_at, kind, id");
    select.bind(1, static_cast<std::int64_t>(common::toMillis(since)));
    StoredRecord record;
    while (select.step()) {
        // Assigned in place: the one record's buffers are reused from row to row.
        record.kind.assign(select.columnView(0));
        record.id.assign(select.columnView(1));
        record.updatedAt = common::fromMillis(select.columnInt64(2));
        record.json.assign(select.columnView(3));
        visit(record);
    }
}

} // namespace tilva::syncserver
