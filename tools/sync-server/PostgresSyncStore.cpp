#include "PostgresSyncStore.h"

#include "PostgresPool.h"

#include <sync/RecordKinds.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace tilva::syncserver {

namespace {

constexpr int kSchemaVersion = 2;
// Held while the schema is created or upgraded, so that processes starting together do it once.
constexpr std::int64_t kMigrationLock = 0x74696c7661; // "tilva"
// Records written by one statement: large pushes go in a few statements, not one per record.
constexpr std::size_t kBatch = 2000;
// Rows taken from a cursor at a time, which bounds what a large pull holds in memory here.
constexpr std::size_t kFetch = 2000;
// A token's last use is rewritten only when the stored one is more than this old, so a busy token
// does not cost a row update on each request.
constexpr std::int64_t kLastUseStepMs = 60 * 1000;

std::int64_t millis(common::Instant instant)
{
    return static_cast<std::int64_t>(common::toMillis(instant));
}

// The SQL text of an array of texts, for one parameter: every element quoted.
void appendArrayText(std::string &out, std::string_view text)
{
    // An empty `out` means no element yet, so the first call opens the brace and later ones add a
    // comma: a"b then c gives {"a\"b","c" and closeArray adds the last brace. The quotes also keep
    // an empty text, a comma or the word NULL as plain text.
    out += out.empty() ? "{\"" : ",\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

void appendArrayNumber(std::string &out, std::int64_t value)
{
    out += out.empty() ? "{" : ",";
    out += std::to_string(value);
}

std::string closeArray(std::string text)
{
    // With no element appended the opening brace was never written either, so the whole literal is
    // made here.
    if (text.empty()) {
        return "{}";
    }
    text += '}';
    return text;
}

// Run at each start, ahead of the version check, which needs `schema_version` to exist. Tokens are
// looked up by `sha256` and revoked by `id`, hence a unique key on both.
const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (
    sha256 text PRIMARY KEY,
    id text NOT NULL UNIQUE,
    business_id text NOT NULL,
    label text NOT NULL,
    created_at timestamptz NOT NULL,
    last_used_at timestamptz
);
)sql";

// One table per kind. The record is kept as json, not jsonb: json keeps the text as it came,
// members in the order the tills read them; jsonb would reorder them.
std::string kindSchema(std::string_view kind)
{
    const std::string t(kind);
    // The two indexes match the two forms of pullSql: `arrived_at` alone for a pull over all
    // businesses, `business_id` first for a scoped one.
    return "CREATE TABLE IF NOT EXISTS " + t
           + " (id text PRIMARY KEY, business_id text NOT NULL, updated_at timestamptz NOT NULL,"
             " arrived_at timestamptz NOT NULL, body json NOT NULL);"
             "CREATE INDEX IF NOT EXISTS "
           + t + "_arrived_at ON " + t + " (arrived_at);" + "CREATE INDEX IF NOT EXISTS " + t
           + "_business ON " + t + " (business_id, arrived_at);";
}

// The four arrays are unnested side by side, so element n of each makes row n and they must be of
// equal length. clock_timestamp() is the time the row is written, where now() would give the start
// of the transaction. A row the final WHERE turns down stays unchanged and is not counted among
// the affected rows.
std::string upsertSql(std::string_view kind)
{
    const std::string t(kind);
    // Newer wins (an equal change is taken again, as a till resending what it sent), and a
    // record never moves to another business under the same id.
    return "INSERT INTO " + t
           + " AS t (id, business_id, updated_at, arrived_at, body)"
             " SELECT i, b, timestamptz 'epoch' + u * interval '1 millisecond', clock_timestamp(),"
             " j::json FROM unnest($1::text[], $2::text[], $3::bigint[], $4::text[]) AS x(i, b, u, "
             "j)"
             " ON CONFLICT (id) DO UPDATE SET business_id = excluded.business_id,"
             " updated_at = excluded.updated_at, arrived_at = excluded.arrived_at,"
             " body = excluded.body"
             " WHERE excluded.updated_at >= t.updated_at"
             " AND (t.business_id = excluded.business_id OR t.business_id = '')";
}

std::string heldSql(std::string_view kind)
{
    const std::string t(kind);
    return "SELECT t.id FROM unnest($1::text[], $2::text[]) AS x(i, b) JOIN " + t
           + " AS t ON t.id = x.i WHERE t.business_id <> x.b AND t.business_id <> '' LIMIT 1";
}

std::string pullSql(std::string_view kind, bool scoped)
{
    const std::string t(kind);
    // The cursor has no WITH HOLD, so it lives only inside the transaction that declares it. The
    // bound on `arrived_at` is strict, and $2 exists only in the scoped form, so the caller must
    // pass one parameter or two to match.
    return "DECLARE pull_" + t
           + " NO SCROLL CURSOR FOR SELECT id, business_id,"
             " (extract(epoch FROM updated_at) * 1000)::bigint, body::text FROM "
           + t + " WHERE arrived_at > timestamptz 'epoch' + $1::bigint * interval '1 millisecond'"
           + (scoped ? " AND business_id = $2" : "") + " ORDER BY updated_at, id";
}

// The stored bodies of the listed ids that the listed businesses may write.
std::string heldBodiesSql(std::string_view kind)
{
    const std::string t(kind);
    return "SELECT t.id, t.body::text FROM unnest($1::text[], $2::text[]) AS x(i, b) JOIN " + t
           + " AS t ON t.id = x.i WHERE t.business_id = x.b OR t.business_id = ''";
}

TokenInfo tokenFrom(const PostgresResult &rows, int row)
{
    TokenInfo token;
    token.id = rows.text(row, 0);
    token.businessId = rows.text(row, 1);
    token.label = rows.text(row, 2);
    token.createdAt = common::fromMillis(rows.number(row, 3));
    if (!rows.isNull(row, 4)) {
        token.lastUsedAt = common::fromMillis(rows.number(row, 4));
    }
    return token;
}

constexpr const char *kTokenColumns
    = "id, business_id, label, (extract(epoch FROM created_at) * 1000)::bigint,"
      " (extract(epoch FROM last_used_at) * 1000)::bigint";

} // namespace

PostgresSyncStore::PostgresSyncStore(const std::string &url, const StoreOptions &options)
    : pool_(std::make_unique<PostgresPool>(url, options.poolSize, options.timeout))
{
    pool_->run([](PostgresConnection &c) {
        c.exec("BEGIN");
        c.exec("SELECT pg_advisory_xact_lock($1)", {std::to_string(kMigrationLock)});
        c.exec(kSchema);
        const auto row = c.exec("SELECT max(version) FROM schema_version");
        const auto current = row.isNull(0, 0) ? 0 : row.number(0, 0);
        if (current > kSchemaVersion) {
            throw StoreError("La base PostgreSQL vient d'une version plus récente du serveur");
        }
        // One table per kind, named after it (never after a request), made at every start:
        // a kind added to the table has its own from then on.
        for (const auto &kind : sync::recordKinds()) {
            c.exec(kindSchema(kind.name));
        }
        if (current < kSchemaVersion) {
            // Version 2: a business record belonged to itself, so that no till token could
            // ever write it. It now belongs to the business of its owner (its "userId") when
            // the store holds that user, and to none otherwise until a push claims it; the
            // tills get it once more.
            c.exec("UPDATE businesses AS b SET arrived_at = clock_timestamp(), business_id ="
                   " coalesce((SELECT u.business_id FROM users AS u"
                   " WHERE u.id = b.body->>'userId'), '') WHERE b.business_id = b.id");
            c.exec("DELETE FROM schema_version");
            c.exec("INSERT INTO schema_version (version) VALUES ($1)",
                   {std::to_string(kSchemaVersion)});
        }
        c.exec("COMMIT");
    });
}

// Defined here because the header only declares PostgresPool, and destroying the unique_ptr needs
// the complete type.
PostgresSyncStore::~PostgresSyncStore() = default;

int PostgresSyncStore::store(const std::vector<StoredRecord> &records)
{
    // Per kind, one record per id: the newest, the last one sent when equal. One statement
    // cannot touch a row twice.
    const auto kinds = sync::recordKinds();
    std::vector<std::vector<const StoredRecord *>> byKind(kinds.size());
    for (const StoredRecord *record : newestOfEach(records)) {
        if (const sync::RecordKind *kind = sync::findRecordKind(record->kind)) {
            byKind[static_cast<std::size_t>(kind - kinds.data())].push_back(record);
        }
    }

    int written = 0;
    pool_->run([&](PostgresConnection &c) {
        written = 0;
        c.exec("BEGIN");
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const auto &list = byKind[k];
            for (std::size_t start = 0; start < list.size(); start += kBatch) {
                const auto end = std::min(list.size(), start + kBatch);
                std::string ids, businesses, updated, bodies;
                for (std::size_t i = start; i < end; ++i) {
                    appendArrayText(ids, list[i]->id);
                    appendArrayText(businesses, list[i]->businessId);
                    appendArrayNumber(updated, millis(list[i]->updatedAt));
                    appendArrayText(bodies, list[i]->json);
                }
                ids = closeArray(std::move(ids));
                businesses = closeArray(std::move(businesses));
                if (kinds[k].neverChanges) {
                    std::map<std::string, std::string, std::less<>> bodiesHeld;
                    const auto rows = c.exec(heldBodiesSql(kinds[k].name), {ids, businesses});
                    for (int row = 0; row < rows.size(); ++row) {
                        bodiesHeld.emplace(std::string(rows.text(row, 0)),
                                           std::string(rows.text(row, 1)));
                    }
                    for (std::size_t i = start; i < end; ++i) {
                        if (const auto found = bodiesHeld.find(list[i]->id);
                            found != bodiesHeld.end()) {
                            refuseChangedInsertOnly(*list[i], found->second);
                        }
                    }
                }
                written += c.exec(upsertSql(kinds[k].name),
                                  {ids, businesses, closeArray(std::move(updated)),
                                   closeArray(std::move(bodies))})
                               .affected();
                // Within the transaction, after the rows were written or left: a record that
                // another business holds stayed with it.
                const auto held = c.exec(heldSql(kinds[k].name), {ids, businesses});
                if (!held.empty()) {
                    throw RecordOfAnotherBusiness(std::string(kinds[k].name),
                                                  std::string(held.text(0, 0)));
                }
            }
        }
        c.exec("COMMIT");
    });
    return written;
}

std::map<std::string, std::string>
PostgresSyncStore::businessesOf(std::string_view kind, const std::vector<std::string> &ids)
{
    const sync::RecordKind *table = sync::findRecordKind(kind);
    std::map<std::string, std::string> out;
    if (!table || ids.empty()) {
        return out;
    }
    std::string list;
    for (const auto &id : ids) {
        appendArrayText(list, id);
    }
    list = closeArray(std::move(list));
    pool_->run([&](PostgresConnection &c) {
        out.clear();
        const auto rows = c.exec("SELECT id, business_id FROM " + std::string(table->name)
                                     + " WHERE id = ANY($1::text[])",
                                 {list});
        for (int row = 0; row < rows.size(); ++row) {
            out[std::string(rows.text(row, 0))] = rows.text(row, 1);
        }
    });
    return out;
}

common::Instant
PostgresSyncStore::forEachArrivedAfter(common::Instant since,
                                       const std::optional<std::string> &business,
                                       const std::function<void(const StoredRecord &)> &visit)
{
    common::Instant readAt;
    pool_->run([&](PostgresConnection &c) {
        // One snapshot for every kind: a push committing meanwhile is seen whole or not at
        // all.
        c.exec("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
        // The database's clock stamps arrivals, not this process's. The transaction's start
        // comes before its snapshot, which its first statement takes.
        readAt = common::fromMillis(
            c.exec("SELECT floor(extract(epoch FROM transaction_timestamp()) * 1000)::bigint")
                .number(0, 0));
        StoredRecord record;
        for (const auto &recordKind : sync::recordKinds()) {
            const std::string_view kind = recordKind.name;
            const std::string cursor = "pull_" + std::string(kind);
            if (business) {
                c.exec(pullSql(kind, true), {std::to_string(millis(since)), *business});
            } else {
                c.exec(pullSql(kind, false), {std::to_string(millis(since))});
            }
            record.kind = kind;
            while (true) {
                const auto rows = c.exec("FETCH " + std::to_string(kFetch) + " FROM " + cursor);
                for (int row = 0; row < rows.size(); ++row) {
                    record.id = rows.text(row, 0);
                    record.businessId = rows.text(row, 1);
                    record.updatedAt = common::fromMillis(rows.number(row, 2));
                    record.json = rows.text(row, 3);
                    visit(record);
                }
                if (static_cast<std::size_t>(rows.size()) < kFetch) {
                    break;
                }
            }
            c.exec("CLOSE " + cursor);
        }
        c.exec("COMMIT");
    });
    return readAt;
}

bool PostgresSyncStore::usesLaterKinds(const std::vector<std::string> &businesses)
{
    // One lookup per later kind in its table's index on the business; the tables are named
    // after the table of kinds, never after a request.
    std::string sql;
    for (const auto &kind : sync::recordKinds()) {
        if (!sync::isFirstProtocolKind(kind.name)) {
            sql += (sql.empty() ? "SELECT " : " OR ")
                   + ("EXISTS (SELECT 1 FROM " + std::string(kind.name)
                      + " WHERE business_id = ANY($1::text[]))");
        }
    }
    if (sql.empty() || businesses.empty()) {
        return false;
    }
    std::string list;
    for (const auto &business : businesses) {
        appendArrayText(list, business);
    }
    list = closeArray(std::move(list));
    bool uses = false;
    pool_->run([&](PostgresConnection &c) { uses = c.exec(sql, {list}).text(0, 0) == "t"; });
    return uses;
}

void PostgresSyncStore::addToken(const std::string &sha256, const TokenInfo &token)
{
    pool_->run([&](PostgresConnection &c) {
        c.exec("INSERT INTO tokens (sha256, id, business_id, label, created_at)"
               " VALUES ($1, $2, $3, $4,"
               " timestamptz 'epoch' + $5::bigint * interval '1 millisecond')",
               {sha256, token.id, token.businessId, token.label,
                std::to_string(millis(token.createdAt))});
    });
}

std::vector<TokenInfo> PostgresSyncStore::tokens()
{
    std::vector<TokenInfo> out;
    pool_->run([&](PostgresConnection &c) {
        out.clear();
        const auto rows = c.exec(std::string("SELECT ") + kTokenColumns
                                 + " FROM tokens ORDER BY business_id, created_at, id");
        for (int row = 0; row < rows.size(); ++row) {
            out.push_back(tokenFrom(rows, row));
        }
    });
    return out;
}

bool PostgresSyncStore::revokeToken(const std::string &id)
{
    bool removed = false;
    pool_->run([&](PostgresConnection &c) {
        removed = c.exec("DELETE FROM tokens WHERE id = $1", {id}).affected() > 0;
    });
    return removed;
}

bool PostgresSyncStore::hasTokens()
{
    bool any = false;
    pool_->run([&](PostgresConnection &c) {
        any = c.exec("SELECT EXISTS (SELECT 1 FROM tokens)").text(0, 0) == "t";
    });
    return any;
}

std::optional<TokenInfo> PostgresSyncStore::useToken(const std::string &sha256, common::Instant now)
{
    std::optional<TokenInfo> found;
    pool_->run([&](PostgresConnection &c) {
        found.reset();
        c.exec("BEGIN");
        const auto rows = c.exec(std::string("SELECT ") + kTokenColumns
                                     + ", sha256 FROM tokens WHERE sha256 = $1",
                                 {sha256});
        if (rows.empty()) {
            return;
        }
        found = tokenFrom(rows, 0);
        found->sha256 = rows.text(0, 5);
        if (!found->lastUsedAt || millis(*found->lastUsedAt) < millis(now) - kLastUseStepMs) {
            c.exec("UPDATE tokens SET last_used_at = timestamptz 'epoch'"
                   " + $2::bigint * interval '1 millisecond' WHERE sha256 = $1",
                   {sha256, std::to_string(millis(now))});
            found->lastUsedAt = now;
        }
        c.exec("COMMIT");
    });
    return found;
}

} // namespace tilva::syncserver
