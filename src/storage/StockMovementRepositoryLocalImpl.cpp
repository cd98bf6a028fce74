#include "storage/StockMovementRepositoryLocalImpl.h"

#include "domain/FieldJson.h"
#include "storage/DatabaseService.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"

#include <chrono>

namespace tilva::storage {

using domain::StockMovement;

namespace {

constexpr const char *kColumns
    = "SELECT id, business_id, product_id, delta, kind, source_id, reason, unit_cost, "
      "cashier_id, till_id, created_at, updated_at FROM stock_movements";
constexpr const char *kInsert
    = "INSERT INTO stock_movements (id, business_id, product_id, delta, kind, source_id, reason, "
      "unit_cost, cashier_id, till_id, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Another till's opening of the same product: the newer one is everyone's.
constexpr const char *kNewerOpening
    = " ON CONFLICT (id) DO UPDATE SET business_id = excluded.business_id, delta = excluded.delta, "
      "cashier_id = excluded.cashier_id, till_id = excluded.till_id, "
      "created_at = excluded.created_at, updated_at = excluded.updated_at "
      "WHERE excluded.updated_at > stock_movements.updated_at";
constexpr const char *kIgnoreKnown = " ON CONFLICT (id) DO NOTHING";
// A product that moves for the first time opens with the stock it holds, so that its stock stays
// the sum of its movements from then on; it is the doing of whoever made that movement.
constexpr const char *kEnsureOpening
    = "INSERT INTO stock_movements (id, business_id, product_id, delta, kind, cashier_id, "
      "till_id, created_at, updated_at) SELECT 'mvt_open_' || id, business_id, id, stock, "
      "'opening', ?3, ?4, ?1, ?1 FROM products WHERE id = ?2 ON CONFLICT (id) DO NOTHING";
// The cache moves by the movement's delta: it was the sum before, so it is the sum after,
// without reading the product's every movement on each sale.
constexpr const char *kAddStamped
    = "UPDATE products SET stock = stock + ?1, updated_at = ?2 WHERE id = ?3 AND is_deleted = "
      "FALSE RETURNING stock";
constexpr const char *kRecomputeStamped
    = "UPDATE products SET stock = (SELECT COALESCE(SUM(delta), 0) FROM stock_movements WHERE "
      "product_id = ?2), updated_at = ?1 WHERE id = ?2 AND is_deleted = FALSE RETURNING stock";
constexpr const char *kRecompute
    = "UPDATE products SET stock = (SELECT COALESCE(SUM(delta), 0) FROM stock_movements WHERE "
      "product_id = ?1) WHERE id = ?1";
constexpr const char *kAdd = "UPDATE products SET stock = stock + ?1 WHERE id = ?2";

DbParams insertParams(const domain::StockMovementInit &m)
{
    using domain::fieldJson;
    return {m.id,
            m.businessId,
            m.productId,
            domain::numberJson(m.delta),
            m.kind,
            fieldJson(m.sourceId),
            fieldJson(m.reason),
            fieldJson(m.unitCost),
            fieldJson(m.cashierId),
            fieldJson(m.tillId),
            rows::iso(m.createdAt),
            rows::iso(m.updatedAt)};
}

StockMovement mapToMovement(const DbRow &row)
{
    const common::Instant now = common::now();
    return StockMovement({
        .id = row["id"].text(),
        .businessId = row["business_id"].text(),
        .productId = row["product_id"].text(),
        .delta = row["delta"].toDouble(),
        .kind = row["kind"].text(),
        .sourceId = rows::textField(row["source_id"]),
        .reason = rows::textField(row["reason"]),
        .unitCost = rows::numberField(row["unit_cost"]),
        .cashierId = rows::textField(row["cashier_id"]),
        .tillId = rows::textField(row["till_id"]),
        .createdAt = *rows::instantField(row["created_at"], now),
        .updatedAt = *rows::instantField(row["updated_at"], now),
    });
}

std::vector<StockMovement> movementList(DatabaseService &db, const std::string &sql,
                                        const DbParams &params)
{
    std::vector<StockMovement> movements;
    for (const DbRow &row : db.query(sql, params)) {
        movements.push_back(mapToMovement(row));
    }
    return movements;
}

// An opening made for a movement is stamped just before it: the server answers a kind oldest
// first, so a till that pulls both stores the opening before the movement, rather than open
// the product with a stock that already counts the movement.
Json openingTime(const StockMovement &movement)
{
    return rows::iso(movement.fields().createdAt - std::chrono::milliseconds(1));
}

DbParams openingParams(const StockMovement &movement)
{
    return {openingTime(movement), movement.productId(),
            domain::fieldJson(movement.fields().cashierId),
            domain::fieldJson(movement.fields().tillId)};
}

} // namespace

std::optional<double> StockMovementRepositoryLocalImpl::record(const StockMovement &movement)
{
    return calls::writeOrRaise("Erreur mouvement de stock", [&]() -> std::optional<double> {
        DatabaseService &db = database_.ready();
        const Json now = rows::iso(common::now());
        const bool opening = movement.kind() == domain::kMovementOpening;
        if (!opening) {
            db.execute(kEnsureOpening, openingParams(movement));
        }
        db.execute(kInsert, insertParams(movement.fields()));
        // An opening replaces what the product held: its stock is summed afresh.
        const DbRows stock = opening ? db.query(kRecomputeStamped, {now, movement.productId()})
                                     : db.query(kAddStamped, {domain::numberJson(movement.delta()),
                                                              now, movement.productId()});
        if (stock.empty()) {
            // No live product: the caller's transaction takes the movement back.
            return std::nullopt;
        }
        return stock.front()["stock"].toDouble();
    });
}

void StockMovementRepositoryLocalImpl::upsert(const StockMovement &movement)
{
    calls::writeOrRaise("Erreur upsert mouvement de stock", [&] {
        DatabaseService &db = database_.ready();
        if (movement.kind() == domain::kMovementOpening) {
            // A newer opening replaces what the product held: its stock is summed afresh.
            db.execute(std::string(kInsert) + kNewerOpening, insertParams(movement.fields()));
            db.execute(kRecompute, {movement.productId()});
            return;
        }
        db.execute(kEnsureOpening, openingParams(movement));
        // A movement already held changes nothing; a new one moves the sum by its delta, so a
        // pull costs the same per movement however many the product already has.
        const ExecResult inserted = db.executeWithResult(std::string(kInsert) + kIgnoreKnown,
                                                         insertParams(movement.fields()));
        if (inserted.rowsAffected == 1) {
            db.execute(kAdd, {domain::numberJson(movement.delta()), movement.productId()});
        }
    });
}

std::vector<StockMovement>
StockMovementRepositoryLocalImpl::findByProduct(const std::string &productId)
{
    return calls::readOrRaise("Erreur lecture mouvements de stock", [&] {
        return movementList(
            database_.ready(),
            std::string(kColumns)
                + " WHERE product_id = ? ORDER BY created_at, kind != 'opening', rowid",
            {productId});
    });
}

std::vector<StockMovement> StockMovementRepositoryLocalImpl::findByKind(
    std::string_view kind, std::optional<common::Instant> start, std::optional<common::Instant> end,
    const std::string &businessId)
{
    return calls::readOrRaise("Erreur lecture mouvements de stock", [&] {
        std::string sql = std::string(kColumns) + " WHERE kind = ? AND business_id = ?";
        DbParams params{std::string(kind), businessId};
        if (start && end) {
            sql += " AND created_at >= ? AND created_at <= ?";
            params.push_back(rows::iso(*start));
            params.push_back(rows::iso(*end));
        }
        return movementList(database_.ready(), sql + " ORDER BY created_at DESC, id DESC", params);
    });
}

std::vector<StockMovement>
StockMovementRepositoryLocalImpl::findChanges(common::Instant since, const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges mouvements de stock", [&] {
        return movementList(database_.ready(),
                            std::string(kColumns)
                                + " WHERE updated_at > ? AND business_id = ? ORDER BY updated_at",
                            {rows::iso(since), businessId});
    });
}

} // namespace tilva::storage
