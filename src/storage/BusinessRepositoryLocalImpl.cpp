/*
 * Reads and writes the `businesses` rows of the local database. Reads map rows to Business through
 * column positions looked up once per result; writes bind their values in the order of the SQL
 * placeholders. Two write paths differ: upsert stores a record as given, with its own updated_at
 * and deletion flag, while save, which also serves create and update, stamps the current time.
 * remove only flags the row. findChanges picks rows by updated_at alone, so a local write has to
 * move that column to be seen there.
 */
#include "storage/BusinessRepositoryLocalImpl.h"

#include "domain/FieldJson.h"
#include "storage/DatabaseService.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"

namespace tilva::storage {

using domain::Business;

namespace {

constexpr const char *kTable = "businesses";

// No filter on is_deleted: a removal is an update of the row, and the caller learns of it by
// receiving the flagged row. The comparison is strict, so a row stamped exactly at the given
// instant is left out.
constexpr const char *kFindChanges
    = "SELECT * FROM businesses WHERE updated_at > ? ORDER BY updated_at ASC";
constexpr const char *kGet = "SELECT * FROM businesses WHERE id = ? AND is_deleted = FALSE";
// When a user has several live businesses, the one created last wins.
constexpr const char *kGetByUserId = "SELECT * FROM businesses WHERE user_id = ? AND is_deleted "
                                     "= FALSE ORDER BY created_at DESC LIMIT 1";
constexpr const char *kExists = "SELECT id FROM businesses WHERE id = ?";
// Leaves user_id, created_at and is_deleted as stored: saving an existing business cannot change
// its owner or its creation time.
constexpr const char *kUpdate
    = "UPDATE businesses SET name = ?, address = ?, phone = ?, email = ?, registre_commerce = ?, "
      "logo = ?, updated_at = ? WHERE id = ?";
constexpr const char *kUpsertUpdate
    = "UPDATE businesses SET name = ?, address = ?, phone = ?, email = ?, registre_commerce = ?, "
      "logo = ?, updated_at = ?, is_deleted = ? WHERE id = ?";
// Ten placeholders in the order insertParams builds them; the deletion flag is fixed in the text.
constexpr const char *kInsert
    = "INSERT INTO businesses (id, name, address, phone, email, registre_commerce, logo, user_id, "
      "created_at, updated_at, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, FALSE)";
// The flag is the last placeholder, so upsert can take the ten values of insertParams and append
// one more.
constexpr const char *kInsertWithFlag
    = "INSERT INTO businesses (id, name, address, phone, email, registre_commerce, logo, user_id, "
      "created_at, updated_at, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char *kDelete
    = "UPDATE businesses SET is_deleted = TRUE, updated_at = ? WHERE id = ?";

// Column positions found by name once, so mapping a long result does not repeat the lookup for
// each row. They hold only for rows of the query that gave `row`.
struct Columns
{
    explicit Columns(const DbRow &row)
        : id(rows::columnIndex(row, "id"))
        , name(rows::columnIndex(row, "name"))
        , address(rows::columnIndex(row, "address"))
        , phone(rows::columnIndex(row, "phone"))
        , email(rows::columnIndex(row, "email"))
        , registreCommerce(rows::columnIndex(row, "registre_commerce"))
        , userId(rows::columnIndex(row, "user_id"))
        , logo(rows::columnIndex(row, "logo"))
        , createdAt(rows::columnIndex(row, "created_at"))
        , updatedAt(rows::columnIndex(row, "updated_at"))
        , isDeleted(rows::columnIndex(row, "is_deleted"))
    {}

    int id, name, address, phone, email, registreCommerce, userId, logo, createdAt, updatedAt,
        isDeleted;
};

// `now` comes from the caller so that rows of one result that need it for updated_at share the
// same instant.
Business mapToBusiness(const DbRow &row, const Columns &c, common::Instant now)
{
    using rows::at;
    Business business;
    business.id = at(row, c.id).text();
    business.name = rows::textField(at(row, c.name));
    business.address = rows::textField(at(row, c.address));
    business.phone = rows::textField(at(row, c.phone));
    business.email = rows::textField(at(row, c.email));
    business.registreCommerce = rows::textField(at(row, c.registreCommerce));
    business.userId = rows::textField(at(row, c.userId));
    business.logo = rows::textField(at(row, c.logo));
    business.createdAt = rows::instantField(at(row, c.createdAt), nullptr);
    business.updatedAt = rows::instantField(at(row, c.updatedAt), now);
    business.isDeleted = rows::isOne(at(row, c.isDeleted));
    return business;
}

std::optional<Business> firstBusiness(DatabaseService &db, const std::string &sql,
                                      const DbParams &params)
{
    const DbRows result = db.query(sql, params);
    if (result.empty()) {
        return std::nullopt;
    }
    return mapToBusiness(result.front(), Columns(result.front()), common::now());
}

// The six values follow the SET lists of both updates and the columns after id in both inserts. A
// field added or moved here must be added or moved in all four statements, since values are
// matched by position only.
DbParams details(const Business &b)
{
    using domain::fieldJson;
    return {fieldJson(b.name),  fieldJson(b.address),          fieldJson(b.phone),
            fieldJson(b.email), fieldJson(b.registreCommerce), fieldJson(b.logo)};
}

// `updatedAt` is passed apart from the business because the two callers differ: save gives the
// current time, upsert the time the record carries.
DbParams insertParams(const Business &b, const Json &updatedAt)
{
    using domain::fieldJson;
    DbParams params{b.id};
    // The temporary list lives until the loop ends and nobody else reads it, so its values can be
    // moved out.
    for (Json &value : details(b)) {
        params.push_back(std::move(value));
    }
    params.push_back(fieldJson(b.userId));
    params.push_back(fieldJson(b.createdAt));
    params.push_back(updatedAt);
    return params;
}

} // namespace

std::vector<Business> BusinessRepositoryLocalImpl::findChanges(common::Instant since)
{
    return calls::readOrRaise("Erreur findChanges business", [&] {
        DbRows result = database_.ready().query(kFindChanges, {rows::iso(since)});
        if (result.empty()) {
            return std::vector<Business>();
        }
        // Needs a first row to look the names up in, hence the return above for an empty result.
        // It keeps plain integers, so it stays usable after `result` is moved below.
        const Columns columns(result.front());
        const common::Instant now = common::now();
        return rows::mapRows<Business>(
            std::move(result), kTable, columns.id,
            [&](const DbRow &row) { return mapToBusiness(row, columns, now); });
    });
}

void BusinessRepositoryLocalImpl::upsert(const Business &business)
{
    calls::writeOrRaise("Erreur upsert business", [&] {
        DatabaseService &db = database_.ready();
        const Json updatedAt = domain::fieldJson(business.updatedAt);
        const Json deleted = rows::flag(business.isDeleted);
        // The existence check and the write that depends on it share one transaction, so the
        // choice between update and insert still holds when the write runs.
        db.transaction([&] {
            // Deleted rows count as existing, so a record that exists only as a deleted row is
            // updated rather than refused by the primary key at every synchronisation.
            if (!db.query(kExists, {business.id}).empty()) {
                DbParams params = details(business);
                params.push_back(updatedAt);
                params.push_back(deleted);
                params.push_back(business.id);
                db.execute(kUpsertUpdate, params);
            } else {
                DbParams params = insertParams(business, updatedAt);
                params.push_back(deleted);
                db.execute(kInsertWithFlag, params);
            }
        });
    });
}

std::optional<Business> BusinessRepositoryLocalImpl::get(const std::string &id)
{
    return calls::readOrRaise("Erreur récupération business",
                              [&] { return firstBusiness(database_.ready(), kGet, {id}); });
}

std::optional<Business> BusinessRepositoryLocalImpl::getByUserId(const std::string &userId)
{
    return calls::readOrRaise("Erreur récupération business par userId", [&] {
        return firstBusiness(database_.ready(), kGetByUserId, {userId});
    });
}

// Same path as update: what decides between INSERT and UPDATE is whether a live row has this id,
// not which of the two methods was called.
void BusinessRepositoryLocalImpl::create(const Business &business)
{
    save(business);
}

void BusinessRepositoryLocalImpl::update(const Business &business)
{
    save(business);
}

void BusinessRepositoryLocalImpl::save(const Business &business)
{
    calls::writeOrRaise("Erreur sauvegarde business", [&] {
        DatabaseService &db = database_.ready();
        db.transaction([&] {
            // Replaces the business's own updatedAt, which save ignores. The instant becomes
            // updated_at on both branches, and findChanges then reports the row.
            const Json now = rows::iso(common::now());
            if (get(business.id)) {
                DbParams params = details(business);
                params.push_back(now);
                params.push_back(business.id);
                db.execute(kUpdate, params);
            } else {
                db.execute(kInsert, insertParams(business, now));
            }
        });
    });
}

// The row stays, flagged, and its updated_at moves with the flag: get no longer finds it, while
// findChanges still passes the removal on. An id without a row simply matches nothing.
void BusinessRepositoryLocalImpl::remove(const std::string &id)
{
    calls::writeOrRaise("Erreur suppression business", [&] {
        database_.ready().execute(kDelete, {rows::iso(common::now()), id});
    });
}

} // namespace tilva::storage
