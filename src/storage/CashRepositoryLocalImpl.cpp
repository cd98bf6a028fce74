/*
 * Stores till sessions with their cash movements, corrections and Z reprints, and reads them back.
 * A session is added by insertSession and completed by closeSession, whose update matches only
 * while the stored row is open; movements, corrections and sales are tied to it by session_id.
 * Reads join a shared column list to a WHERE clause, run it through listOf or oneSession, and map
 * rows by column name. The Changes methods list what was updated after an instant, and the upsert
 * methods take in pulled records without overwriting a closed session or a stored movement or
 * correction.
 */
#include "storage/CashRepositoryLocalImpl.h"

#include "domain/FieldJson.h"
#include "domain/Till.h"
#include "storage/DatabaseService.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"
#include "storage/TillRepositoryLocalImpl.h"

namespace tilva::storage {

using domain::CashCorrection;
using domain::CashMovement;
using domain::CashSession;

namespace {

// Ends at the table name, so each query appends its own clause starting with a space. The order is
// free because mapToSession reads by name, but a column it reads must be listed here.
constexpr const char *kSessionColumns
    = "SELECT id, business_id, till_id, status, opened_by, opened_at, opening_float, "
      "opening_difference, closed_by, closed_at, z_number, counted_cash, counted_mobile_money, "
      "counted_card, withdrawn, kept_float, variance_reason, summary, created_at, updated_at "
      "FROM cash_sessions";
// Twenty columns in the order of sessionParams. It stops after VALUES (...) so that upsertSession
// can append its conflict clause, while insertSession runs it as it is.
constexpr const char *kSessionInsert
    = "INSERT INTO cash_sessions (id, business_id, till_id, status, opened_by, opened_at, "
      "opening_float, opening_difference, closed_by, closed_at, z_number, counted_cash, "
      "counted_mobile_money, counted_card, withdrawn, kept_float, variance_reason, summary, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// A pulled session replaces an open copy by a newer one; a closed one stays as first stored.
constexpr const char *kSessionNewer
    = " ON CONFLICT (id) DO UPDATE SET status = excluded.status, closed_by = excluded.closed_by, "
      "closed_at = excluded.closed_at, z_number = excluded.z_number, "
      "counted_cash = excluded.counted_cash, counted_mobile_money = "
      "excluded.counted_mobile_money, counted_card = excluded.counted_card, withdrawn = "
      "excluded.withdrawn, kept_float = excluded.kept_float, variance_reason = "
      "excluded.variance_reason, summary = excluded.summary, updated_at = excluded.updated_at "
      "WHERE cash_sessions.status = 'open' AND excluded.updated_at > cash_sessions.updated_at";
// The test on 'open' lets a session be closed only once: a second close matches no row, which
// closeSession detects by the row count. The opening columns are not touched.
constexpr const char *kClose
    = "UPDATE cash_sessions SET status = ?, closed_by = ?, closed_at = ?, z_number = ?, "
      "counted_cash = ?, counted_mobile_money = ?, counted_card = ?, withdrawn = ?, kept_float = "
      "?, variance_reason = ?, summary = ?, updated_at = ? WHERE id = ? AND status = 'open'";
constexpr const char *kMovementColumns
    = "SELECT id, business_id, till_id, session_id, type, amount, reason, note, cancels, "
      "cashier_id, created_at, updated_at FROM cash_movements";
// Twelve columns in the order of movementParams. addMovement runs it bare and upsertMovement adds
// kKeepHeld.
constexpr const char *kMovementInsert
    = "INSERT INTO cash_movements (id, business_id, till_id, session_id, type, amount, reason, "
      "note, cancels, cashier_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?)";
constexpr const char *kCorrectionColumns
    = "SELECT id, business_id, till_id, session_id, counted_cash, reason, cashier_id, "
      "created_at, updated_at FROM cash_corrections";
constexpr const char *kCorrectionInsert
    = "INSERT INTO cash_corrections (id, business_id, till_id, session_id, counted_cash, reason, "
      "cashier_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
// For movements and corrections, which are not modified once stored: a record whose id is already
// here is dropped, even if it carries a later updated_at. Only a clash on id is passed over;
// breaking another constraint still fails.
constexpr const char *kKeepHeld = " ON CONFLICT (id) DO NOTHING";

// An absent value is passed as null rather than as 0 or an empty text, so that "not counted" and
// "counted 0" remain different once stored.
template<typename T>
Json optionalJson(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json optionalTime(const std::optional<common::Instant> &value)
{
    return value ? rows::iso(*value) : Json(nullptr);
}

// The way back from optionalJson: a stored 0 gives an optional holding 0, while null gives none.
std::optional<double> optionalNumber(const DbValue &value)
{
    return value.isNumber() ? std::optional(value.toDouble()) : std::nullopt;
}

std::optional<std::string> optionalText(const DbValue &value)
{
    return value.isText() ? std::optional(std::string(value.text())) : std::nullopt;
}

// The result is dereferenced without a test, which relies on instantField giving a value when it
// receives the current time as its second argument. A column where null has a meaning must
// therefore be tested before calling this.
common::Instant timeOf(const DbValue &value)
{
    return *rows::instantField(value, common::now());
}

// Values are matched to kSessionInsert by position only, so a new column must take the same place
// in both.
DbParams sessionParams(const CashSession &s)
{
    // The summary is written as JSON text. A null summary goes in as a null value and not as the
    // text "null".
    return {s.id,
            s.businessId,
            s.tillId,
            s.status,
            s.openedBy,
            rows::iso(s.openedAt),
            domain::numberJson(s.openingFloat),
            domain::numberJson(s.openingDifference),
            optionalJson(s.closedBy),
            optionalTime(s.closedAt),
            optionalJson(s.zNumber),
            optionalJson(s.countedCash),
            optionalJson(s.countedMobileMoney),
            optionalJson(s.countedCard),
            optionalJson(s.withdrawn),
            optionalJson(s.keptFloat),
            optionalJson(s.varianceReason),
            s.summary.is_null() ? Json(nullptr) : Json(s.summary.dump()),
            rows::iso(s.createdAt),
            rows::iso(s.updatedAt)};
}

CashSession mapToSession(const DbRow &row)
{
    // Only text is parsed. Null, as an open session may have, gives a null Json without reaching
    // the parser.
    const DbValue &summary = row["summary"];
    // Tested for text before timeOf is called, since timeOf supplies the current time: without the
    // test, a session still open would read as closed just now.
    const DbValue &closedAt = row["closed_at"];
    const DbValue &zNumber = row["z_number"];
    return CashSession{
        .id = std::string(row["id"].text()),
        .businessId = rows::nonEmptyTextOr(row["business_id"], ""),
        .tillId = std::string(row["till_id"].text()),
        .status = std::string(row["status"].text()),
        .openedBy = rows::nonEmptyTextOr(row["opened_by"], ""),
        .openedAt = timeOf(row["opened_at"]),
        .openingFloat = row["opening_float"].toDouble(),
        .openingDifference = row["opening_difference"].toDouble(),
        .closedBy = optionalText(row["closed_by"]),
        .closedAt = closedAt.isText() ? std::optional(timeOf(closedAt)) : std::nullopt,
        .zNumber = zNumber.isNumber() ? std::optional(zNumber.toInt()) : std::nullopt,
        .countedCash = optionalNumber(row["counted_cash"]),
        .countedMobileMoney = optionalNumber(row["counted_mobile_money"]),
        .countedCard = optionalNumber(row["counted_card"]),
        .withdrawn = optionalNumber(row["withdrawn"]),
        .keptFloat = optionalNumber(row["kept_float"]),
        .varianceReason = optionalText(row["variance_reason"]),
        .summary = summary.isText() ? Json::parse(summary.text()) : Json(nullptr),
        .createdAt = timeOf(row["created_at"]),
        .updatedAt = timeOf(row["updated_at"]),
    };
}

// Same order as the columns of kMovementInsert, with `note` and `cancels` null when absent.
DbParams movementParams(const CashMovement &m)
{
    return {m.id,
            m.businessId,
            m.tillId,
            m.sessionId,
            m.type,
            domain::numberJson(m.amount),
            m.reason,
            optionalJson(m.note),
            optionalJson(m.cancels),
            m.cashierId,
            rows::iso(m.createdAt),
            rows::iso(m.updatedAt)};
}

CashMovement mapToMovement(const DbRow &row)
{
    return CashMovement{
        .id = std::string(row["id"].text()),
        .businessId = rows::nonEmptyTextOr(row["business_id"], ""),
        .tillId = std::string(row["till_id"].text()),
        .sessionId = std::string(row["session_id"].text()),
        .type = std::string(row["type"].text()),
        .amount = row["amount"].toDouble(),
        .reason = std::string(row["reason"].text()),
        .note = optionalText(row["note"]),
        .cancels = optionalText(row["cancels"]),
        .cashierId = rows::nonEmptyTextOr(row["cashier_id"], ""),
        .createdAt = timeOf(row["created_at"]),
        .updatedAt = timeOf(row["updated_at"]),
    };
}

// Same order as the nine columns of kCorrectionInsert.
DbParams correctionParams(const CashCorrection &c)
{
    return {c.id,
            c.businessId,
            c.tillId,
            c.sessionId,
            domain::numberJson(c.countedCash),
            c.reason,
            c.cashierId,
            rows::iso(c.createdAt),
            rows::iso(c.updatedAt)};
}

CashCorrection mapToCorrection(const DbRow &row)
{
    return CashCorrection{
        .id = std::string(row["id"].text()),
        .businessId = rows::nonEmptyTextOr(row["business_id"], ""),
        .tillId = std::string(row["till_id"].text()),
        .sessionId = std::string(row["session_id"].text()),
        .countedCash = row["counted_cash"].toDouble(),
        .reason = std::string(row["reason"].text()),
        .cashierId = rows::nonEmptyTextOr(row["cashier_id"], ""),
        .createdAt = timeOf(row["created_at"]),
        .updatedAt = timeOf(row["updated_at"]),
    };
}

// Keeps the order of the rows, so the ORDER BY of `sql` is the order of the answer; no row gives
// an empty vector. Record has to be named at the call because it cannot be deduced from the
// arguments, whereas Map is.
template<typename Record, typename Map>
std::vector<Record> listOf(DatabaseService &db, const std::string &sql, const DbParams &params,
                           Map map)
{
    std::vector<Record> out;
    for (const DbRow &row : db.query(sql, params)) {
        out.push_back(map(row));
    }
    return out;
}

// `where` must begin with a space, as it is glued to kSessionColumns. Only the first row is used
// and no order is asked for, so the condition should match one session at most.
std::optional<CashSession> oneSession(DatabaseService &db, const std::string &where,
                                      const DbParams &params)
{
    const DbRows found = db.query(std::string(kSessionColumns) + where, params);
    if (found.empty()) {
        return std::nullopt;
    }
    return mapToSession(found.front());
}

// " AND {column} >= ? AND {column} <= ?" when both ends are given.
std::string ranged(std::string sql, const char *column, std::optional<common::Instant> start,
                   std::optional<common::Instant> end, DbParams &params)
{
    // Both bounds are inclusive. With a single end given, no range is applied at all and every
    // date is returned.
    if (start && end) {
        // `column` goes into the SQL text itself, so it must be a fixed name written in this code
        // and not a value received from outside. The times go through placeholders.
        sql += std::string(" AND ") + column + " >= ? AND " + column + " <= ?";
        // Appended after what the caller already bound, as their placeholders come later in the
        // text: {business} becomes {business, start, end} for "business_id = ? AND created_at >= ?
        // AND created_at <= ?".
        params.push_back(rows::iso(*start));
        params.push_back(rows::iso(*end));
    }
    // Newest first; the id settles the order of rows with the same time, so repeated reads list
    // them alike.
    return sql + " ORDER BY " + column + " DESC, id DESC";
}

} // namespace

std::vector<CashMovement>
CashRepositoryLocalImpl::findMovements(std::optional<common::Instant> start,
                                       std::optional<common::Instant> end,
                                       const std::string &businessId)
{
    return calls::readOrRaise("Erreur lecture mouvements d'espèces", [&] {
        // The business comes first because its placeholder does. `ranged` then adds the two times
        // to this same list, so it has to run before the query.
        DbParams params{businessId};
        const std::string sql = ranged(std::string(kMovementColumns) + " WHERE business_id = ?",
                                       "created_at", start, end, params);
        return listOf<CashMovement>(database_.ready(), sql, params, mapToMovement);
    });
}

// Goes by the closing time, not the opening: a session opened on Monday evening and closed on
// Tuesday morning belongs to Tuesday. Open sessions are left out.
std::vector<CashSession> CashRepositoryLocalImpl::findCloses(std::optional<common::Instant> start,
                                                             std::optional<common::Instant> end,
                                                             const std::string &businessId)
{
    return calls::readOrRaise("Erreur lecture sessions de caisse", [&] {
        DbParams params{businessId};
        const std::string sql
            = ranged(std::string(kSessionColumns) + " WHERE business_id = ? AND status = 'closed'",
                     "closed_at", start, end, params);
        return listOf<CashSession>(database_.ready(), sql, params, mapToSession);
    });
}

std::vector<domain::ZReprint>
CashRepositoryLocalImpl::findReprints(std::optional<common::Instant> start,
                                      std::optional<common::Instant> end,
                                      const std::string &businessId)
{
    return calls::readOrRaise("Erreur lecture réimpressions", [&] {
        DbParams params{businessId};
        const std::string sql
            = ranged("SELECT id, business_id, till_id, session_id, z_number, cashier_id, "
                     "created_at FROM z_reprints WHERE business_id = ?",
                     "created_at", start, end, params);
        return listOf<domain::ZReprint>(database_.ready(), sql, params, [](const DbRow &row) {
            return domain::ZReprint{
                .id = std::string(row["id"].text()),
                .businessId = rows::nonEmptyTextOr(row["business_id"], ""),
                .tillId = std::string(row["till_id"].text()),
                .sessionId = std::string(row["session_id"].text()),
                .zNumber = row["z_number"].toInt(),
                .cashierId = rows::nonEmptyTextOr(row["cashier_id"], ""),
                .createdAt = timeOf(row["created_at"]),
            };
        });
    });
}

// Adds one row per reprint and leaves the session as it is, so reprinting the same Z twice shows
// as two entries in findReprints.
void CashRepositoryLocalImpl::addReprint(const domain::ZReprint &r)
{
    calls::writeOrRaise("Erreur réimpression", [&] {
        database_.ready().execute(
            "INSERT INTO z_reprints (id, business_id, till_id, session_id, z_number, cashier_id, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {r.id, r.businessId, r.tillId, r.sessionId, r.zNumber, r.cashierId,
             rows::iso(r.createdAt)});
    });
}

// None when the till has no open session, which is an ordinary answer and not an error.
std::optional<CashSession> CashRepositoryLocalImpl::findOpen(const std::string &tillId)
{
    return calls::readOrRaise("Erreur lecture session de caisse", [&] {
        return oneSession(database_.ready(), " WHERE till_id = ? AND status = 'open'", {tillId});
    });
}

std::optional<CashSession> CashRepositoryLocalImpl::findById(const std::string &id)
{
    return calls::readOrRaise("Erreur lecture session de caisse",
                              [&] { return oneSession(database_.ready(), " WHERE id = ?", {id}); });
}

// The till is part of the search because Z numbers are counted per till: number 12 may exist on
// two tills at once.
std::optional<CashSession> CashRepositoryLocalImpl::findByZ(const std::string &tillId,
                                                            std::int64_t zNumber)
{
    return calls::readOrRaise("Erreur lecture session de caisse", [&] {
        return oneSession(database_.ready(),
                          " WHERE till_id = ? AND z_number = ? AND status = 'closed'",
                          {tillId, zNumber});
    });
}

std::vector<CashSession> CashRepositoryLocalImpl::findClosed(const std::string &tillId)
{
    return calls::readOrRaise("Erreur lecture sessions de caisse", [&] {
        // An empty `tillId` means all tills. It is bound twice, once for each placeholder: with ''
        // the first test is true for every row, and with an id only the second can be true.
        // z_number orders sessions closed at the same instant.
        return listOf<CashSession>(database_.ready(),
                                   std::string(kSessionColumns)
                                       + " WHERE status = 'closed' AND (? = '' OR till_id = ?) "
                                         "ORDER BY closed_at DESC, z_number DESC",
                                   {tillId, tillId}, mapToSession);
    });
}

std::vector<CashSession> CashRepositoryLocalImpl::findSince(common::Instant since,
                                                            const std::string &businessId)
{
    return calls::readOrRaise("Erreur lecture sessions de caisse", [&] {
        // ?2 is used twice but bound once. With `since` on 10 March, a session opened on the 1st
        // and closed on the 12th is returned through closed_at, and one closed on the 5th is not.
        // One opened on the 1st and still open is returned through its status, since a null
        // closed_at satisfies no comparison.
        return listOf<CashSession>(
            database_.ready(),
            std::string(kSessionColumns)
                + " WHERE business_id = ?1 AND (opened_at >= ?2 OR closed_at >= ?2 OR status = "
                  "'open') ORDER BY opened_at DESC",
            {businessId, rows::iso(since)}, mapToSession);
    });
}

// Has no conflict clause, unlike upsertSession: an id already stored makes the call fail instead
// of being merged.
void CashRepositoryLocalImpl::insertSession(const CashSession &session)
{
    calls::writeOrRaise("Erreur ouverture de caisse",
                        [&] { database_.ready().execute(kSessionInsert, sessionParams(session)); });
}

void CashRepositoryLocalImpl::closeSession(const CashSession &s)
{
    calls::writeOrRaise("Erreur clôture de caisse", [&] {
        // The values follow kClose, not sessionParams: the new status first, the id last for the
        // WHERE. Opening fields of `s` are not written, so changes made to them are not stored
        // here.
        const ExecResult result = database_.ready().executeWithResult(
            kClose,
            {s.status, optionalJson(s.closedBy), optionalTime(s.closedAt), optionalJson(s.zNumber),
             optionalJson(s.countedCash), optionalJson(s.countedMobileMoney),
             optionalJson(s.countedCard), optionalJson(s.withdrawn), optionalJson(s.keptFloat),
             optionalJson(s.varianceReason), Json(s.summary.dump()), rows::iso(s.updatedAt), s.id});
        // No row matched means that the session is already closed or that its id is unknown. The
        // update itself succeeds in that case, so without this test the caller would take figures
        // for stored that were not.
        if (result.rowsAffected != 1) {
            throw DatabaseError("la session " + s.id + " n'est plus ouverte");
        }
    });
}

void CashRepositoryLocalImpl::addMovement(const CashMovement &movement)
{
    calls::writeOrRaise("Erreur mouvement d'espèces", [&] {
        database_.ready().execute(kMovementInsert, movementParams(movement));
    });
}

// Adds a row of its own and does not rewrite the session, whose counted cash stays as it was at
// closing. Readers have to combine the session with correctionsOf to see the corrected figure.
void CashRepositoryLocalImpl::addCorrection(const CashCorrection &correction)
{
    calls::writeOrRaise("Erreur rectification de caisse", [&] {
        database_.ready().execute(kCorrectionInsert, correctionParams(correction));
    });
}

// Oldest first, in contrast to findMovements, with the id deciding between movements of the same
// instant.
std::vector<CashMovement> CashRepositoryLocalImpl::movementsOf(const std::string &sessionId)
{
    return calls::readOrRaise("Erreur lecture mouvements d'espèces", [&] {
        return listOf<CashMovement>(database_.ready(),
                                    std::string(kMovementColumns)
                                        + " WHERE session_id = ? ORDER BY created_at, id",
                                    {sessionId}, mapToMovement);
    });
}

std::vector<CashCorrection> CashRepositoryLocalImpl::correctionsOf(const std::string &sessionId)
{
    return calls::readOrRaise("Erreur lecture rectifications", [&] {
        return listOf<CashCorrection>(database_.ready(),
                                      std::string(kCorrectionColumns)
                                          + " WHERE session_id = ? ORDER BY created_at, id",
                                      {sessionId}, mapToCorrection);
    });
}

// Sales deleted since are left out. They come in order of creation, and rowid settles those
// created at the same instant.
std::vector<domain::SessionSale> CashRepositoryLocalImpl::salesOf(const std::string &sessionId)
{
    return calls::readOrRaise("Erreur lecture ventes de la session", [&] {
        return listOf<domain::SessionSale>(
            database_.ready(),
            "SELECT number, payment_method, total, cashier_id FROM sales WHERE session_id = ? "
            "AND is_deleted = FALSE ORDER BY created_at, rowid",
            {sessionId}, [](const DbRow &row) {
                // Incomplete rows are still listed: a sale without a payment method counts as
                // "cash" and one without a numeric total as 0.
                return domain::SessionSale{
                    .number = rows::nonEmptyTextOr(row["number"], ""),
                    .paymentMethod = rows::nonEmptyTextOr(row["payment_method"], "cash"),
                    .total = row["total"].isNumber() ? row["total"].toDouble() : 0.0,
                    .cashierId = rows::nonEmptyTextOr(row["cashier_id"], ""),
                };
            });
    });
}

// Open sessions are included, so a session can be reported once when opened and again when closed.
// closeSession stores the updatedAt it is given, so its caller must have moved that time forward
// for the closing to appear here.
std::vector<CashSession> CashRepositoryLocalImpl::sessionChanges(common::Instant since,
                                                                 const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges sessions de caisse", [&] {
        return listOf<CashSession>(database_.ready(),
                                   std::string(kSessionColumns)
                                       + " WHERE updated_at > ? AND business_id = ? ORDER BY "
                                         "updated_at",
                                   {rows::iso(since), businessId}, mapToSession);
    });
}

// Oldest change first and strictly after `since`: a movement stamped exactly at that instant is
// not listed again.
std::vector<CashMovement> CashRepositoryLocalImpl::movementChanges(common::Instant since,
                                                                   const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges mouvements d'espèces", [&] {
        return listOf<CashMovement>(database_.ready(),
                                    std::string(kMovementColumns)
                                        + " WHERE updated_at > ? AND business_id = ? ORDER BY "
                                          "updated_at",
                                    {rows::iso(since), businessId}, mapToMovement);
    });
}

std::vector<CashCorrection>
CashRepositoryLocalImpl::correctionChanges(common::Instant since, const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges rectifications", [&] {
        return listOf<CashCorrection>(database_.ready(),
                                      std::string(kCorrectionColumns)
                                          + " WHERE updated_at > ? AND business_id = ? ORDER BY "
                                            "updated_at",
                                      {rows::iso(since), businessId}, mapToCorrection);
    });
}

// Takes in a session recorded elsewhere. Say the stored copy is open and was updated at 10:00: one
// updated at 10:05 replaces its status, closing fields and summary, and one from 09:55 changes
// nothing. Once the stored copy is closed, even a later one is ignored. The opening fields keep
// their first stored values in each case.
void CashRepositoryLocalImpl::upsertSession(const CashSession &session)
{
    calls::writeOrRaise("Erreur upsert session de caisse", [&] {
        DatabaseService &db = database_.ready();
        // An older or refused copy updates no row, and this is not an error: unlike closeSession,
        // the row count is not looked at.
        db.execute(std::string(kSessionInsert) + kSessionNewer, sessionParams(session));
        // A Z of this till pulled back after a restore of an older backup is never given again.
        if (session.zNumber) {
            // Depends only on the incoming session having a Z number, so the counter is raised
            // even when the statement above left the stored row unchanged.
            raiseTillCounter(db, session.tillId, domain::kZSequence, *session.zNumber);
        }
    });
}

// Pulling the same movement again leaves the single row first stored, so a synchronisation can be
// repeated without counting cash twice.
void CashRepositoryLocalImpl::upsertMovement(const CashMovement &movement)
{
    calls::writeOrRaise("Erreur upsert mouvement d'espèces", [&] {
        database_.ready().execute(std::string(kMovementInsert) + kKeepHeld,
                                  movementParams(movement));
    });
}

// Same rule as upsertMovement: the first stored correction with a given id stays, and later copies
// are dropped without an error.
void CashRepositoryLocalImpl::upsertCorrection(const CashCorrection &correction)
{
    calls::writeOrRaise("Erreur upsert rectification", [&] {
        database_.ready().execute(std::string(kCorrectionInsert) + kKeepHeld,
                                  correctionParams(correction));
    });
}

} // namespace tilva::storage
