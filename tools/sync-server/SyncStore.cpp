/*
 * Applies the rules of a push that need no database and picks the store to open. One pass keeps a
 * single record per kind and id, another check refuses a changed insert-only body by throwing, and
 * the address's prefix decides between PostgreSQL and SQLite.
 */
#include "SyncStore.h"

#include "PostgresSyncStore.h"
#include "SqliteSyncStore.h"

#include <common/Json.h>
#include <sync/RecordKinds.h>

#include <unordered_map>

namespace tilva::syncserver {

// The base is built before the members, so the message reads both strings before they are moved
// from.
RecordOfAnotherBusiness::RecordOfAnotherBusiness(std::string kind, std::string id)
    : StoreError("L'enregistrement " + id + " (\"" + kind + "\") appartient à une autre entreprise")
    , kind_(std::move(kind))
    , id_(std::move(id))
{}

ChangedInsertOnlyRecord::ChangedInsertOnlyRecord(std::string kind, std::string id)
    : StoreError("L'enregistrement " + id + " (\"" + kind
                 + "\") est déjà enregistré avec un autre contenu : il ne peut pas être modifié")
{}

void refuseChangedInsertOnly(const StoredRecord &incoming, std::string_view heldBody)
{
    const sync::RecordKind *kind = sync::findRecordKind(incoming.kind);
    if (!kind || !kind->neverChanges || heldBody == incoming.json) {
        return;
    }
    // Both texts were checked JSON when they came: equal values written differently are the
    // same record sent again.
    const Json held = Json::parse(heldBody);
    const Json sent = Json::parse(incoming.json);
    // neverChanges judges a body, not just the kind: a held body it accepts is frozen. Unless
    // heldDecides is set, a sent body it accepts is refused too.
    if (held != sent
        && (kind->neverChanges(held) || (!kind->heldDecides && kind->neverChanges(sent)))) {
        throw ChangedInsertOnlyRecord(incoming.kind, incoming.id);
    }
}

// The pointers lead into `records`, which must outlive the result unchanged. Changes at 5, 7 and 7
// for one id yield the third, in the first one's place.
std::vector<const StoredRecord *> newestOfEach(const std::vector<StoredRecord> &records)
{
    std::vector<const StoredRecord *> out;
    out.reserve(records.size());
    std::unordered_map<std::string, std::size_t> seen;
    seen.reserve(records.size());
    for (const auto &record : records) {
        // The kind is a name of the table of kinds, so a NUL separates it from the id.
        const auto [it, inserted] = seen.emplace(record.kind + '\0' + record.id, out.size());
        if (inserted) {
            out.push_back(&record);
        } else if (out[it->second]->updatedAt <= record.updatedAt) {
            out[it->second] = &record;
        }
    }
    return out;
}

bool isPostgresUrl(const std::string &db)
{
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<SyncStore> openStore(const std::string &db, const StoreOptions &options)
{
    if (isPostgresUrl(db)) {
        return std::make_unique<PostgresSyncStore>(db, options);
    }
    return std::make_unique<SqliteSyncStore>(db);
}

} // namespace tilva::syncserver
