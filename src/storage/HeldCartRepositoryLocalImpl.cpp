/*
 * Keeps carts in `held_carts` in two kinds: 'held' tickets, many to a user, and one 'current' cart
 * per user under an id made from the user id. Reads pass through cartList() and mapToCart();
 * writes store the items as text with saleItemsText(), which parseSaleItems() reads back. Parking
 * a cart goes through holdCurrent(), which stores the ticket and clears the current cart together.
 * A held ticket leaves the table through close(), or through remove(), which first copies it to
 * `held_cart_deletions`. The migrations must have run first, since they make both tables and the
 * local till's row.
 */
#include "storage/HeldCartRepositoryLocalImpl.h"

#include "common/Uuid.h"
#include "storage/DatabaseService.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"
#include "storage/SaleItemsText.h"

namespace tilva::storage {

using domain::HeldCart;
using domain::HeldCartDeletion;

namespace {

// Spliced into the SQL as a subquery, so each statement looks the till up itself. It gives NULL
// when no till is marked local, and `till_id = NULL` then matches no row.
constexpr const char *kLocalTill = "(SELECT id FROM tills WHERE is_local = TRUE)";
// mapToCart() reads these columns by name. A column dropped from this list raises no error there:
// the row answers NULL for it, as if the table held none.
constexpr const char *kColumns = "SELECT id, business_id, till_id, user_id, kind, name, note, "
                                 "items, resumed_from, created_at, updated_at FROM held_carts";

common::Instant instantOf(const DbValue &value)
{
    return *rows::instantField(value, common::Instant{});
}

HeldCart mapToCart(const DbRow &row)
{
    return HeldCart{
        .id = row["id"].text(),
        .businessId = row["business_id"].isNull() ? std::string() : row["business_id"].text(),
        .tillId = row["till_id"].text(),
        .userId = row["user_id"].text(),
        .kind = row["kind"].text(),
        .name = row["name"].text(),
        .note = row["note"].text(),
        .items = parseSaleItems(row["items"].text()),
        .resumedFrom = row["resumed_from"].isNull() ? std::string() : row["resumed_from"].text(),
        .createdAt = instantOf(row["created_at"]),
        .updatedAt = instantOf(row["updated_at"]),
    };
}

std::vector<HeldCart> cartList(DatabaseService &db, const std::string &sql, const DbParams &params)
{
    std::vector<HeldCart> carts;
    for (const DbRow &row : db.query(sql, params))
        carts.push_back(mapToCart(row));
    return carts;
}

// An empty string would bind as TEXT '', which SQL does not count as NULL. The optional columns
// get a real NULL here, and mapToCart() turns it back into an empty string.
Json textOrNull(const std::string &text)
{
    return text.empty() ? Json(nullptr) : Json(text);
}

// The id follows from the user alone, so there is one row to replace or delete: user "u7" gets
// "cart_u7", and a later saveCurrent() meets that row through ON CONFLICT (id).
std::string currentId(const std::string &userId)
{
    return "cart_" + userId;
}

} // namespace

// Without a user id, lists the local till's tickets for all users. With one, the condition and its
// parameter are added together, so placeholders and values keep matching. The id decides between
// equal creation times, which keeps the order fixed.
std::vector<HeldCart>
HeldCartRepositoryLocalImpl::listHeld(const std::optional<std::string> &userId)
{
    return calls::readOrRaise("Erreur lecture tickets en attente", [&] {
        std::string sql
            = std::string(kColumns) + " WHERE kind = 'held' AND till_id = " + kLocalTill;
        DbParams params;
        if (userId) {
            sql += " AND user_id = ?";
            params.push_back(*userId);
        }
        return cartList(database_.ready(), sql + " ORDER BY created_at DESC, id DESC", params);
    });
}

// Searches by id alone, whichever till the ticket belongs to; the kind test keeps a 'current' cart
// from coming back as a ticket.
std::optional<HeldCart> HeldCartRepositoryLocalImpl::findHeld(const std::string &id)
{
    return calls::readOrRaise("Erreur lecture ticket en attente", [&]() -> std::optional<HeldCart> {
        const auto found = cartList(
            database_.ready(), std::string(kColumns) + " WHERE kind = 'held' AND id = ?", {id});
        if (found.empty())
            return std::nullopt;
        return found.front();
    });
}

// Inserts the ticket or, when its id is already stored, rewrites it. The rewrite touches user,
// name, note, items and update time; kind, till, business and creation time keep their first
// values. The completed copy is returned, so the caller learns a generated id.
HeldCart HeldCartRepositoryLocalImpl::hold(const HeldCart &ticket)
{
    return calls::writeOrRaise("Erreur sauvegarde ticket en attente", [&] {
        HeldCart held = ticket;
        held.kind = std::string(HeldCart::kHeld);
        held.resumedFrom.clear();
        if (held.id.empty())
            held.id = "held_" + common::uuidV4();
        const common::Instant now = common::now();
        if (held.createdAt == common::Instant{})
            held.createdAt = now;
        held.updatedAt = now;
        DatabaseService &db = database_.ready();
        const DbRows till = db.query(std::string("SELECT ") + kLocalTill + " AS id");
        held.tillId = till.empty() ? std::string() : till.front()["id"].text();
        db.execute("INSERT INTO held_carts (id, business_id, till_id, user_id, kind, name, note, "
                   "items, resumed_from, created_at, updated_at) VALUES (?, ?, ?, ?, 'held', ?, "
                   "?, ?, NULL, ?, ?) ON CONFLICT (id) DO UPDATE SET user_id = excluded.user_id, "
                   "name = excluded.name, note = excluded.note, items = excluded.items, "
                   "updated_at = excluded.updated_at",
                   {held.id, textOrNull(held.businessId), held.tillId, held.userId, held.name,
                    held.note, saleItemsText(held.items), rows::iso(held.createdAt),
                    rows::iso(held.updatedAt)});
        return held;
    });
}

// Both writes share one transaction: apart, a failure between them could leave the same goods in
// the held ticket and in the current cart.
HeldCart HeldCartRepositoryLocalImpl::holdCurrent(const HeldCart &ticket, const std::string &userId)
{
    return database_.ready().transaction([&] {
        HeldCart held = hold(ticket);
        clearCurrent(userId);
        return held;
    });
}

// True when a row was deleted, so closing the same ticket twice gives true, then false. Nothing is
// written to `held_cart_deletions` here, unlike in remove().
bool HeldCartRepositoryLocalImpl::close(const std::string &id)
{
    return calls::writeOrRaise("Erreur clôture ticket en attente", [&] {
        return database_.ready()
                   .executeWithResult("DELETE FROM held_carts WHERE id = ? AND kind = 'held'", {id})
                   .rowsAffected
               > 0;
    });
}

bool HeldCartRepositoryLocalImpl::remove(const std::string &id, const std::string &deletedBy,
                                         const std::string &reason)
{
    return calls::writeOrRaise("Erreur suppression ticket en attente", [&] {
        DatabaseService &db = database_.ready();
        return db.transaction([&] {
            // Read inside the transaction that deletes it, so the copy is the ticket as it stood
            // at its deletion. An unknown id returns false before anything is written.
            const auto found
                = cartList(db, std::string(kColumns) + " WHERE kind = 'held' AND id = ?", {id});
            if (found.empty())
                return false;
            const HeldCart &ticket = found.front();
            db.execute("INSERT INTO held_cart_deletions (id, held_cart_id, business_id, till_id, "
                       "user_id, name, note, items, total, created_at, deleted_by, reason, "
                       "deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {"hdel_" + common::uuidV4(), ticket.id, textOrNull(ticket.businessId),
                        ticket.tillId, ticket.userId, ticket.name, ticket.note,
                        saleItemsText(ticket.items), ticket.total(), rows::iso(ticket.createdAt),
                        deletedBy, reason, rows::iso(common::now())});
            db.execute("DELETE FROM held_carts WHERE id = ?", {id});
            return true;
        });
    });
}

std::vector<HeldCartDeletion> HeldCartRepositoryLocalImpl::deletions()
{
    return calls::readOrRaise("Erreur lecture suppressions de tickets", [&] {
        std::vector<HeldCartDeletion> found;
        for (const DbRow &row : database_.ready().query(
                 "SELECT id, held_cart_id, business_id, till_id, user_id, name, note, items, "
                 "created_at, deleted_by, reason, deleted_at FROM held_cart_deletions ORDER BY "
                 "deleted_at, id")) {
            // The deletion record has no update time, so updatedAt repeats the creation time; kind
            // and resumedFrom are not stored either and stay at HeldCart's defaults.
            found.push_back(HeldCartDeletion{
                .id = row["id"].text(),
                .ticket
                = HeldCart{.id = row["held_cart_id"].text(),
                           .businessId = row["business_id"].isNull() ? std::string()
                                                                     : row["business_id"].text(),
                           .tillId = row["till_id"].text(),
                           .userId = row["user_id"].text(),
                           .name = row["name"].text(),
                           .note = row["note"].text(),
                           .items = parseSaleItems(row["items"].text()),
                           .createdAt = instantOf(row["created_at"]),
                           .updatedAt = instantOf(row["created_at"])},
                .deletedBy = row["deleted_by"].text(),
                .reason = row["reason"].text(),
                .deletedAt = instantOf(row["deleted_at"]),
            });
        }
        return found;
    });
}

bool HeldCartRepositoryLocalImpl::assign(const std::string &id, const std::string &userId)
{
    return calls::writeOrRaise("Erreur attribution ticket en attente", [&] {
        return database_.ready()
                   .executeWithResult("UPDATE held_carts SET user_id = ?, updated_at = ? WHERE "
                                      "id = ? AND kind = 'held'",
                                      {userId, rows::iso(common::now()), id})
                   .rowsAffected
               > 0;
    });
}

std::optional<HeldCart> HeldCartRepositoryLocalImpl::current(const std::string &userId)
{
    return calls::readOrRaise("Erreur lecture panier en cours", [&]() -> std::optional<HeldCart> {
        const auto found
            = cartList(database_.ready(),
                       std::string(kColumns)
                           + " WHERE kind = 'current' AND user_id = ? AND till_id = " + kLocalTill,
                       {userId});
        if (found.empty())
            return std::nullopt;
        return found.front();
    });
}

void HeldCartRepositoryLocalImpl::saveCurrent(const HeldCart &cart)
{
    // An empty cart is stored as no row at all, so current() then answers nullopt rather than a
    // cart without items.
    if (cart.items.empty()) {
        clearCurrent(cart.userId);
        return;
    }
    calls::writeOrRaise("Erreur sauvegarde panier en cours", [&] {
        // One clock reading serves both columns, so a new row starts with equal times. A later
        // save moves updated_at alone, because the update list leaves created_at out.
        const Json now = rows::iso(common::now());
        // One statement: the row is replaced whole or not at all.
        database_.ready().execute(
            std::string("INSERT INTO held_carts (id, business_id, till_id, user_id, kind, name, "
                        "note, items, resumed_from, created_at, updated_at) VALUES (?, ?, ")
                + kLocalTill
                + ", ?, 'current', ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
                  "business_id = excluded.business_id, till_id = excluded.till_id, name = "
                  "excluded.name, note = excluded.note, items = excluded.items, resumed_from = "
                  "excluded.resumed_from, updated_at = excluded.updated_at",
            {currentId(cart.userId), textOrNull(cart.businessId), cart.userId, cart.name, cart.note,
             saleItemsText(cart.items), textOrNull(cart.resumedFrom), now, now});
    });
}

void HeldCartRepositoryLocalImpl::clearCurrent(const std::string &userId)
{
    calls::writeOrRaise("Erreur effacement panier en cours", [&] {
        database_.ready().execute("DELETE FROM held_carts WHERE id = ?", {currentId(userId)});
    });
}

} // namespace tilva::storage
