/*
 * Reads and writes user accounts in one SQL table. Queries select whole rows, column positions are
 * resolved once per result, and a shared mapper turns each row into an account without its
 * password hash. Deletion only sets a flag and moves the update time, so ordinary lookups filter
 * on that flag while the change feed and the name check do not. Accounts made here get a fresh id,
 * a hashed password and the current time; accounts upserted keep the id and times they came with.
 * Public calls run inside a read or write wrapper that is given a French error label.
 */
#include "storage/CashierRepositoryLocalImpl.h"

#include "common/Uuid.h"
#include "domain/DomainError.h"
#include "domain/FieldJson.h"
#include "domain/TextRules.h"
#include "storage/DatabaseService.h"
#include "storage/PasswordHasher.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"

#include <stdexcept>

namespace tilva::storage {

using domain::Cashier;
using domain::CashierChanges;
using domain::CashierWithPassword;
using domain::Permissions;

namespace {

constexpr const char *kTable = "cashiers";

// Has no `is_deleted` filter, so a deletion reaches the caller as a changed row. The comparison is
// strict: a row stamped exactly at `since` is not returned.
constexpr const char *kFindChanges = "SELECT * FROM cashiers WHERE updated_at > ? AND business_id "
                                     "= ? ORDER BY updated_at ASC";
constexpr const char *kExists = "SELECT id FROM cashiers WHERE id = ?";
// Leaves out `password_hash` and `created_at`, which therefore keep their stored values. The bound
// values must follow the order of the placeholders, with the id last.
constexpr const char *kUpsertUpdate
    = "UPDATE cashiers SET username = ?, name = ?, email = ?, role = ?, business_id = ?, "
      "permissions = ?, updated_at = ?, is_deleted = ? WHERE id = ?";
// Ten placeholders for eleven columns: `is_deleted` is fixed to FALSE, since a newly created
// account starts out active.
constexpr const char *kInsert
    = "INSERT INTO cashiers (id, username, password_hash, name, email, role, business_id, "
      "permissions, created_at, updated_at, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "FALSE)";
constexpr const char *kInsertWithFlag
    = "INSERT INTO cashiers (id, username, password_hash, name, email, role, business_id, "
      "permissions, created_at, updated_at, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Restricted to the role 'cashier', so administrators are left out here, while `kFindByBusinessId`
// returns accounts of any role.
constexpr const char *kFindAll = "SELECT * FROM cashiers WHERE role = 'cashier' AND business_id = "
                                 "? AND is_deleted = FALSE ORDER BY created_at DESC";
constexpr const char *kFindById = "SELECT * FROM cashiers WHERE id = ? AND is_deleted = FALSE";
constexpr const char *kFindByBusinessId
    = "SELECT * FROM cashiers WHERE business_id = ? AND is_deleted = FALSE";
constexpr const char *kFindByUsername
    = "SELECT * FROM cashiers WHERE username = ? AND is_deleted = FALSE";
// A deleted account still holds its name, hence no `is_deleted` filter. SQLite's built-in LOWER
// folds ASCII only: "MARIE" collides with "marie", but "ÉLODIE" becomes "Élodie" and does not
// match "élodie".
constexpr const char *kNameTaken
    = "SELECT role, is_deleted FROM cashiers WHERE LOWER(username) = LOWER(?)";
// Keeps the row and moves `updated_at`, without which `kFindChanges` would not pick up the
// deletion.
constexpr const char *kDelete
    = "UPDATE cashiers SET is_deleted = TRUE, updated_at = ? WHERE id = ?";
constexpr const char *kFindByEmail
    = "SELECT * FROM cashiers WHERE email = ? AND is_deleted = FALSE";
constexpr const char *kHasAdmin
    = "SELECT COUNT(*) as count FROM cashiers WHERE role = 'admin' AND is_deleted = FALSE";

// Column positions looked up by name once, then reused for each row of the same result. They hold
// only for rows with that column layout, so build a new one for each query.
struct Columns
{
    explicit Columns(const DbRow &row)
        : id(rows::columnIndex(row, "id"))
        , username(rows::columnIndex(row, "username"))
        , name(rows::columnIndex(row, "name"))
        , email(rows::columnIndex(row, "email"))
        , role(rows::columnIndex(row, "role"))
        , businessId(rows::columnIndex(row, "business_id"))
        , permissions(rows::columnIndex(row, "permissions"))
        , createdAt(rows::columnIndex(row, "created_at"))
        , updatedAt(rows::columnIndex(row, "updated_at"))
        , isDeleted(rows::columnIndex(row, "is_deleted"))
        , passwordHash(rows::columnIndex(row, "password_hash"))
    {}

    int id, username, name, email, role, businessId, permissions, createdAt, updatedAt, isDeleted,
        passwordHash;
};

// No stored permissions read as all seven flags false; text that is not JSON throws.
domain::Field<Permissions> permissionsOf(const DbValue &value)
{
    // Tells three cases apart: no text or empty text gives the all-false set, the JSON text `null`
    // gives a null field, and other JSON is handed to `Permissions::fromJSON`.
    const domain::Field<std::string> text = rows::textField(value);
    if (!text.hasValue() || text->empty()) {
        return Permissions::none();
    }
    const Json parsed = Json::parse(*text);
    // A null field does not survive a round trip: `permissionsText` writes it as SQL NULL, which
    // is then read back as the all-false set.
    if (parsed.is_null()) {
        return nullptr;
    }
    return Permissions::fromJSON(parsed);
}

// The account of a stored row; the password hash is never part of it.
Cashier mapToCashier(const DbRow &row, const Columns &c)
{
    using rows::at;
    Cashier cashier;
    cashier.id = at(row, c.id).text();
    // Falls back to the `name` column when `username` is null or empty. The writes in this class
    // put the same value in both columns, so the fallback matters only for rows filled in another
    // way.
    const domain::Field<std::string> username = rows::textField(at(row, c.username));
    cashier.username
        = username.hasValue() && !username->empty() ? username : rows::textField(at(row, c.name));
    cashier.email = rows::textField(at(row, c.email));
    // A row without a role reads as a plain cashier, so missing data does not grant administrator
    // rights.
    cashier.role = rows::nonEmptyTextOr(at(row, c.role), domain::kRoleCashier);
    cashier.businessId = rows::nonEmptyTextOr(at(row, c.businessId), "");
    cashier.permissions = permissionsOf(at(row, c.permissions));
    cashier.createdAt = rows::instantField(at(row, c.createdAt), nullptr);
    cashier.updatedAt = rows::instantField(at(row, c.updatedAt), nullptr);
    cashier.isDeleted = rows::isOne(at(row, c.isDeleted));
    return cashier;
}

// Runs a query and maps all its rows. An empty result must return early, because the column
// positions are taken from the first row.
std::vector<Cashier> cashierList(DatabaseService &db, const std::string &sql,
                                 const DbParams &params)
{
    DbRows result = db.query(sql, params);
    if (result.empty()) {
        return {};
    }
    // Has to come before the move below, which gives the rows away. `Columns` holds plain
    // integers, so it stays valid afterwards.
    const Columns columns(result.front());
    return rows::mapRows<Cashier>(std::move(result), kTable, columns.id,
                                  [&](const DbRow &row) { return mapToCashier(row, columns); });
}

// Maps the first row only, or gives nullopt when there is none. The queries passed here have no
// ORDER BY, so if several rows matched, which one comes first would not be defined. Stored
// permissions that are not JSON make the call throw.
std::optional<Cashier> firstCashier(DatabaseService &db, const std::string &sql,
                                    const DbParams &params)
{
    const DbRows result = db.query(sql, params);
    if (result.empty()) {
        return std::nullopt;
    }
    return mapToCashier(result.front(), Columns(result.front()));
}

// The inverse of `permissionsOf`: the flags are dumped to a string and wrapped as a JSON string,
// so the column receives text; without permissions it receives SQL NULL.
Json permissionsText(const domain::Field<Permissions> &permissions)
{
    return permissions.hasValue() ? Json(permissions->toJSON().dump()) : Json(nullptr);
}

// Treats a field without a value and an empty string alike, as "not given".
bool givenNonEmpty(const domain::Field<std::string> &field)
{
    return field.hasValue() && !field->empty();
}

// Refuses a name that an account of any state holds up to the case of ASCII letters, saying
// whose it is.
void ensureNameFree(DatabaseService &db, const std::string &username)
{
    // If several rows hold the name, the first one only decides the wording; any row at all leads
    // to a refusal.
    const DbRows taken = db.query(kNameTaken, {username});
    if (taken.empty()) {
        return;
    }
    const DbRow &row = taken.front();
    const std::string quoted = "\"" + username + "\"";
    // Tested before the deletion flag, so a deleted administrator's name gets this message and not
    // the one about a deleted account.
    if (row["role"].text() == domain::kRoleAdmin) {
        throw domain::ValidationError("Le nom " + quoted
                                      + " est déjà utilisé par votre compte administrateur.");
    }
    if (rows::isOne(row["is_deleted"])) {
        throw domain::ValidationError("Le nom " + quoted
                                      + " appartient à un ancien compte supprimé. Choisissez un "
                                        "autre nom.");
    }
    throw domain::ValidationError("Le nom d'utilisateur " + quoted + " est déjà utilisé.");
}

} // namespace

std::vector<Cashier> CashierRepositoryLocalImpl::findChanges(common::Instant since,
                                                             const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges cashiers", [&] {
        return cashierList(database_.ready(), kFindChanges, {rows::iso(since), businessId});
    });
}

// Stores an account as it was handed over: id, update time and deletion flag come from the record,
// not from the clock or from defaults. The argument itself is returned, without reading the row
// again.
Cashier CashierRepositoryLocalImpl::upsert(const Cashier &cashier)
{
    return calls::writeOrRaise("Erreur upsert cashier", [&] {
        using domain::fieldJson;
        DatabaseService &db = database_.ready();
        // The existence check and the write it selects share one transaction, so the choice
        // between update and insert rests on the state being written to.
        db.transaction([&] {
            // Bound twice in either branch, for `username` and for `name`, which keeps the two
            // columns equal.
            const Json username = fieldJson(cashier.username);
            // Deleted rows count as existing; the stored password hash is kept as it is.
            if (!db.query(kExists, {cashier.id}).empty()) {
                db.execute(kUpsertUpdate, {
                                              username,
                                              username,
                                              fieldJson(cashier.email),
                                              fieldJson(cashier.role),
                                              fieldJson(cashier.businessId),
                                              permissionsText(cashier.permissions),
                                              fieldJson(cashier.updatedAt),
                                              rows::flag(cashier.isDeleted),
                                              cashier.id,
                                          });
            } else {
                // An account received from elsewhere has no password here: none matches it.
                db.execute(kInsertWithFlag, {
                                                cashier.id,
                                                username,
                                                "",
                                                username,
                                                fieldJson(cashier.email),
                                                fieldJson(cashier.role),
                                                fieldJson(cashier.businessId),
                                                permissionsText(cashier.permissions),
                                                fieldJson(cashier.createdAt),
                                                fieldJson(cashier.updatedAt),
                                                rows::flag(cashier.isDeleted),
                                            });
            }
        });
        return cashier;
    });
}

std::vector<Cashier> CashierRepositoryLocalImpl::findAll(const std::string &businessId)
{
    return calls::readOrRaise("Erreur récupération caissiers", [&] {
        return cashierList(database_.ready(), kFindAll, {businessId});
    });
}

std::optional<Cashier> CashierRepositoryLocalImpl::findById(const std::string &id)
{
    return calls::readOrRaise("Erreur récupération caissier",
                              [&] { return firstCashier(database_.ready(), kFindById, {id}); });
}

// Unlike `findAll`, includes administrators and promises no order.
std::vector<Cashier> CashierRepositoryLocalImpl::findByBusinessId(const std::string &businessId)
{
    return calls::readOrRaise("Erreur récupération caissiers par business", [&] {
        return cashierList(database_.ready(), kFindByBusinessId, {businessId});
    });
}

std::optional<Cashier> CashierRepositoryLocalImpl::findByUsername(const std::string &username)
{
    return calls::readOrRaise("Erreur récupération caissier par username", [&] {
        return firstCashier(database_.ready(), kFindByUsername, {username});
    });
}

// The one lookup that hands out the stored hash, kept beside the account and not inside it.
std::optional<CashierWithPassword>
CashierRepositoryLocalImpl::findByUsernameWithPassword(const std::string &username)
{
    return calls::readOrRaise(
        "Erreur récupération caissier avec mdp", [&]() -> std::optional<CashierWithPassword> {
            const DbRows result = database_.ready().query(kFindByUsername, {username});
            if (result.empty()) {
                return std::nullopt;
            }
            const DbRow &row = result.front();
            const Columns columns(row);
            // A reference into `result`, so the rows must stay alive until the text has been
            // copied into the returned record. A value that is not text becomes a null field.
            const DbValue &hash = rows::at(row, columns.passwordHash);
            return CashierWithPassword{
                .cashier = mapToCashier(row, columns),
                .passwordHash = hash.isText() ? domain::Field<std::string>(hash.text())
                                              : domain::Field<std::string>(nullptr),
            };
        });
}

// Checks run from cheap to costly: blank name, name already taken, empty password, and only then
// the hash. The id, role and times are settled here, whatever `data` holds for the id and times.
Cashier CashierRepositoryLocalImpl::create(const Cashier &data, const std::string &password)
{
    return calls::writeOrRaise("Erreur création caissier", [&] {
        using domain::fieldJson;
        const std::string username = data.username.valueOr(std::string());
        if (domain::isBlank(username)) {
            throw domain::ValidationError("Le nom d'utilisateur est obligatoire");
        }
        DatabaseService &db = database_.ready();
        // A first check outside the transaction, so that a taken name is refused before the cost
        // of hashing is paid.
        ensureNameFree(db, username);
        // Only an empty password is refused: one made of spaces passes, whereas a name of spaces
        // is rejected as blank above.
        if (password.empty()) {
            throw domain::ValidationError("Le mot de passe est obligatoire");
        }
        // Hashing takes a while: it runs before the transaction, which then checks the name
        // again so that two overlapping creations cannot both take it.
        const std::string hash = hashPassword(password);
        // Read once, so `created_at` and `updated_at` are identical in the row and in the returned
        // record.
        const common::Instant now = common::now();
        const std::string id = common::uuidV4();
        // An absent or empty role becomes the cashier role; a given one is stored unchanged, so
        // this method can also create an administrator.
        const std::string role = givenNonEmpty(data.role) ? *data.role : domain::kRoleCashier;
        db.transaction([&] {
            ensureNameFree(db, username);
            db.execute(kInsert, {
                                    id,
                                    username,
                                    hash,
                                    username,
                                    fieldJson(data.email),
                                    role,
                                    fieldJson(data.businessId),
                                    permissionsText(data.permissions),
                                    rows::iso(now),
                                    rows::iso(now),
                                });
        });
        // Assembled from the input and the generated values instead of a second read, so these
        // assignments must stay in step with what the insert binds.
        Cashier created = data;
        created.id = id;
        created.role = role;
        created.createdAt = now;
        created.updatedAt = now;
        return created;
    });
}

// Changes only the fields that were given and returns the row as stored afterwards. A null or
// empty name, email or password means "leave as it is", so none of them can be cleared through
// this call.
std::optional<Cashier> CashierRepositoryLocalImpl::update(const std::string &id,
                                                          const CashierChanges &changes)
{
    return calls::writeOrRaise("Erreur mise à jour caissier", [&] {
        const common::Instant now = common::now();
        // `findById` skips deleted rows, so a deleted account counts as not found and cannot be
        // edited here.
        if (!findById(id)) {
            throw std::runtime_error("Caissier non trouvé");
        }
        // Built from fixed fragments only: the caller's values are all bound parameters.
        std::string sql = "UPDATE cashiers SET updated_at = ?";
        // Values must be pushed in the order their placeholders are appended. With only an email
        // given, the text becomes `UPDATE cashiers SET updated_at = ?, email = ? WHERE id = ?` and
        // the list holds the time, the email and the id.
        DbParams params{rows::iso(now)};
        if (givenNonEmpty(changes.username)) {
            sql += ", username = ?, name = ?";
            params.push_back(*changes.username);
            params.push_back(*changes.username);
        }
        if (givenNonEmpty(changes.email)) {
            sql += ", email = ?";
            params.push_back(*changes.email);
        }
        // Replaces the whole stored set: flags are not merged with the previous ones, so the
        // caller must supply all of them.
        if (changes.permissions.hasValue()) {
            sql += ", permissions = ?";
            params.push_back(permissionsText(changes.permissions));
        }
        // The hash is computed only when a new password is given; otherwise the column is left out
        // of the statement and the old password stays valid.
        if (givenNonEmpty(changes.password)) {
            sql += ", password_hash = ?";
            params.push_back(hashPassword(*changes.password));
        }
        sql += " WHERE id = ?";
        params.push_back(id);
        database_.ready().execute(sql, params);
        // Reads the row again so the caller sees the stored values, including the fields that were
        // not changed. It gives nullopt if the account has been marked deleted by then.
        return findById(id);
    });
}

// The row and its hash stay in the table, and the name stays taken for `create`. The affected row
// count is not looked at, so an unknown id changes nothing without being reported here; repeating
// the call moves `updated_at` again.
void CashierRepositoryLocalImpl::remove(const std::string &id)
{
    calls::writeOrRaise("Erreur suppression caissier", [&] {
        database_.ready().execute(kDelete, {rows::iso(common::now()), id});
    });
}

std::optional<Cashier> CashierRepositoryLocalImpl::findByEmail(const std::string &email)
{
    return calls::readOrRaise("Erreur recherche caissier par email", [&] {
        return firstCashier(database_.ready(), kFindByEmail, {email});
    });
}

// Counts active administrators across all businesses, as the query has no business filter; deleted
// ones do not count.
bool CashierRepositoryLocalImpl::hasAdmin()
{
    return calls::readOrRaise("Erreur vérification existence admin", [&] {
        const DbRows result = database_.ready().query(kHasAdmin);
        // COUNT yields one row even for an empty table; the emptiness test guards `front()`. The
        // column is read by the alias `count` set in the query, so the two must match.
        return !result.empty() && result.front()["count"].toInt() > 0;
    });
}

} // namespace tilva::storage
