/*
 * Keeps tills, their number counters and the record of counter raises in the local database. The
 * methods share the SQL constants and row helpers below, and run their work inside
 * `calls::readOrRaise` or `calls::writeOrRaise` with a French message for the failure. Numbers
 * come from `takeNumber`, one step at a time, while `raiseCounter` lifts a counter to a value
 * already seen and never lowers it. `findChanges` and `upsert` both rely on `updated_at`, the
 * first to list what changed and the second to decide which copy wins.
 */
#include "storage/TillRepositoryLocalImpl.h"

#include "storage/DatabaseService.h"
#include "storage/ReadError.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"

namespace tilva::storage {

using domain::Till;

namespace {

// Shared start of the till queries, to which callers append their WHERE clause. It must name the
// columns that `mapToTill` reads.
constexpr const char *kColumns = "SELECT id, business_id, label, code, created_at, updated_at "
                                 "FROM tills";
// Increment and read are one statement, so two callers cannot be given the same number. The first
// call for a till and sequence inserts 1 and returns 1; the next meets the conflict and returns 2.
constexpr const char *kTakeNumber
    = "INSERT INTO till_counters (till_id, sequence, last) VALUES (?, ?, 1) "
      "ON CONFLICT (till_id, sequence) DO UPDATE SET last = last + 1 RETURNING last";
// MAX keeps the higher value: a counter at 12 stays at 12 when 10 was seen and goes to 40 when 40
// was seen. A missing counter starts at the seen value.
constexpr const char *kRaiseCounter
    = "INSERT INTO till_counters (till_id, sequence, last) VALUES (?, ?, ?) "
      "ON CONFLICT (till_id, sequence) DO UPDATE SET last = MAX(last, excluded.last)";
// The local till's counter as it stands, when it is about to rise: how far it was.
constexpr const char *kLocalCounter
    = "SELECT COALESCE(c.last, 0) AS last FROM tills t LEFT JOIN till_counters c ON "
      "c.till_id = t.id AND c.sequence = ?2 WHERE t.id = ?1 AND t.is_local = TRUE AND "
      "COALESCE(c.last, 0) < ?3";
// Columns are in the order that `raiseTillCounter` binds them: till, sequence, old value, new
// value, time.
constexpr const char *kRecordRaise
    = "INSERT INTO counter_raises (till_id, sequence, from_value, to_value, created_at) "
      "VALUES (?, ?, ?, ?, ?)";
// Both bounds are inclusive. Raises with the same time are ordered by `id`, so the newest
// insertion comes first and the order stays stable.
constexpr const char *kRaisesBetween
    = "SELECT till_id, sequence, from_value, to_value, created_at FROM counter_raises WHERE "
      "created_at >= ? AND created_at <= ? ORDER BY created_at DESC, id DESC";
constexpr const char *kAllRaises = "SELECT till_id, sequence, from_value, to_value, created_at "
                                   "FROM counter_raises ORDER BY created_at DESC, id DESC";
// A pulled till never becomes this workstation's, and an older copy never replaces a newer.
constexpr const char *kUpsert
    = "INSERT INTO tills (id, business_id, label, code, is_local, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, FALSE, ?, ?) ON CONFLICT (id) DO UPDATE SET "
      "business_id = excluded.business_id, label = excluded.label, code = excluded.code, "
      "updated_at = excluded.updated_at WHERE excluded.updated_at > tills.updated_at";

// The clock is read once so that both dates are given the same `now` to fall back on. `is_local`
// is not among the columns, so the resulting `Till` does not tell whether it is this
// workstation's.
Till mapToTill(const DbRow &row)
{
    const common::Instant now = common::now();
    return Till({
        .id = row["id"].text(),
        .businessId = row["business_id"].text(),
        .label = row["label"].text(),
        .code = row["code"].text(),
        .createdAt = *rows::instantField(row["created_at"], now),
        .updatedAt = *rows::instantField(row["updated_at"], now),
    });
}

std::vector<Till> tillList(DatabaseService &db, const std::string &sql, const DbParams &params)
{
    std::vector<Till> tills;
    for (const DbRow &row : db.query(sql, params)) {
        tills.push_back(mapToTill(row));
    }
    return tills;
}

// A missing local till is an error and not an empty result, since `local` and `updateLocal` have
// nothing to work on without it.
Till readLocal(DatabaseService &db)
{
    const DbRows found = db.query(std::string(kColumns) + " WHERE is_local = TRUE");
    if (found.empty()) {
        throw DatabaseError("la caisse de ce poste est introuvable");
    }
    return mapToTill(found.front());
}

} // namespace

void raiseTillCounter(DatabaseService &db, const std::string &tillId, std::string_view sequence,
                      std::int64_t seen)
{
    // This workstation's own counter moving up is what a restore leaves behind: it is kept as a
    // record with the raise, or neither is.
    db.transaction([&] {
        // Must run before the counter is raised, because it reads the old value. It gives a row
        // only for the local till and only when its counter is below `seen`: at 12 with 40 seen, a
        // raise from 12 to 40 is recorded; with 12 or less seen, or for another till, nothing is.
        const DbRows behind = db.query(kLocalCounter, {tillId, std::string(sequence), seen});
        if (!behind.empty()) {
            db.execute(kRecordRaise, {tillId, std::string(sequence), behind.front()["last"].toInt(),
                                      seen, rows::iso(common::now())});
        }
        // Runs whether or not a raise was recorded, since other tills' counters follow too; the
        // statement itself ignores a lower value.
        db.execute(kRaiseCounter, {tillId, std::string(sequence), seen});
    });
}

Till TillRepositoryLocalImpl::local()
{
    return calls::readOrRaise("Erreur lecture caisse",
                              [&] { return readLocal(database_.ready()); });
}

std::vector<Till> TillRepositoryLocalImpl::findByBusiness(const std::string &businessId)
{
    return calls::readOrRaise("Erreur lecture caisses", [&] {
        return tillList(database_.ready(),
                        std::string(kColumns) + " WHERE business_id = ? ORDER BY code",
                        {businessId});
    });
}

// Starts from the stored till so that its id and creation date are kept, then replaces the
// editable fields. The new `updated_at` is what makes `findChanges` return the till afterwards.
Till TillRepositoryLocalImpl::updateLocal(const std::string &label, const std::string &code,
                                          const std::string &businessId)
{
    return calls::writeOrRaise("Erreur sauvegarde caisse", [&] {
        DatabaseService &db = database_.ready();
        // Validated before anything is written.
        domain::TillInit changed = readLocal(db).init();
        changed.label = label;
        changed.code = code;
        changed.businessId = businessId;
        changed.updatedAt = common::now();
        const Till till(std::move(changed));
        // Writes the values as the constructed `Till` holds them, so the row and the returned
        // object agree.
        db.execute("UPDATE tills SET label = ?, code = ?, business_id = ?, updated_at = ? "
                   "WHERE is_local = TRUE",
                   {till.label(), till.code(), till.businessId(), rows::iso(till.updatedAt())});
        return till;
    });
}

std::int64_t TillRepositoryLocalImpl::takeNumber(const std::string &tillId,
                                                 std::string_view sequence)
{
    return calls::writeOrRaise("Erreur numérotation", [&] {
        const DbRows rows = database_.ready().query(kTakeNumber, {tillId, std::string(sequence)});
        // The statement returns a row whether it inserts or updates, so an empty result means that
        // no number was taken, and none may be handed out.
        if (rows.empty()) {
            throw DatabaseError("le compteur de la caisse n'a pas avancé");
        }
        return rows.front()["last"].toInt();
    });
}

void TillRepositoryLocalImpl::raiseCounter(const std::string &tillId, std::string_view sequence,
                                           std::int64_t seen)
{
    calls::writeOrRaise("Erreur numérotation",
                        [&] { raiseTillCounter(database_.ready(), tillId, sequence, seen); });
}

// The range applies only when both bounds are given; with one or none, the whole history is
// returned. Either way the newest raise comes first.
std::vector<domain::CounterRaise>
TillRepositoryLocalImpl::findRaises(std::optional<common::Instant> start,
                                    std::optional<common::Instant> end)
{
    return calls::readOrRaise("Erreur lecture relèvements de compteur", [&] {
        const DbRows found
            = start && end
                  ? database_.ready().query(kRaisesBetween, {rows::iso(*start), rows::iso(*end)})
                  : database_.ready().query(kAllRaises);
        std::vector<domain::CounterRaise> raises;
        const common::Instant now = common::now();
        for (const DbRow &row : found) {
            raises.push_back({
                .tillId = row["till_id"].text(),
                .sequence = row["sequence"].text(),
                .from = row["from_value"].toInt(),
                .to = row["to_value"].toInt(),
                .createdAt = *rows::instantField(row["created_at"], now),
            });
        }
        return raises;
    });
}

// The comparison is strict, so a till stamped exactly `since` is left out. Rows come oldest change
// first.
std::vector<Till> TillRepositoryLocalImpl::findChanges(common::Instant since,
                                                       const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges caisses", [&] {
        return tillList(database_.ready(),
                        std::string(kColumns)
                            + " WHERE updated_at > ? AND business_id = ? ORDER BY updated_at",
                        {rows::iso(since), businessId});
    });
}

// An unknown id is inserted as a till that is not local. For a known id, `is_local` and
// `created_at` are left as they are, and the row changes only if the given `updated_at` is later;
// an equal date changes nothing and raises no error.
void TillRepositoryLocalImpl::upsert(const Till &till)
{
    calls::writeOrRaise("Erreur upsert caisse", [&] {
        database_.ready().execute(kUpsert,
                                  {till.id(), till.businessId(), till.label(), till.code(),
                                   rows::iso(till.createdAt()), rows::iso(till.updatedAt())});
    });
}

} // namespace tilva::storage
