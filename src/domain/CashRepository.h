#pragma once

#include "common/Time.h"
#include "domain/CashFigures.h"
#include "domain/CashMovement.h"
#include "domain/CashSession.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

// Where cash sessions, their movements and the corrections of their counts are kept. Movements
// and corrections are only ever added; a session is written when opened and once more when
// closed. A failed read or write is logged once and throws.
class CashRepository
{
public:
    CashRepository() = default;
    CashRepository(const CashRepository &) = delete;
    CashRepository &operator=(const CashRepository &) = delete;
    virtual ~CashRepository() = default;

    // The till's open session, if any.
    virtual std::optional<CashSession> findOpen(const std::string &tillId) = 0;
    virtual std::optional<CashSession> findById(const std::string &id) = 0;
    // The till's session closed under that Z number.
    virtual std::optional<CashSession> findByZ(const std::string &tillId, std::int64_t zNumber) = 0;
    // The till's closed sessions, newest close first; every till's when tillId is empty.
    virtual std::vector<CashSession> findClosed(const std::string &tillId) = 0;
    // The sessions of the business opened or closed from `since` on, every till's.
    virtual std::vector<CashSession> findSince(common::Instant since, const std::string &businessId)
        = 0;
    // Adds an open session; throws when the till already has one open.
    virtual void insertSession(const CashSession &session) = 0;
    // Writes the close over the open session of that id; throws when it is not open any more.
    virtual void closeSession(const CashSession &session) = 0;
    virtual void addMovement(const CashMovement &movement) = 0;
    virtual void addCorrection(const CashCorrection &correction) = 0;
    // Oldest first.
    virtual std::vector<CashMovement> movementsOf(const std::string &sessionId) = 0;
    virtual std::vector<CashCorrection> correctionsOf(const std::string &sessionId) = 0;
    // The sales that carry the session's id, in the order of their numbers.
    virtual std::vector<SessionSale> salesOf(const std::string &sessionId) = 0;

    // The business's records created (closes: closed) from start to end, both included, or all
    // of them when either is missing; newest first.
    virtual std::vector<CashMovement> findMovements(std::optional<common::Instant> start,
                                                    std::optional<common::Instant> end,
                                                    const std::string &businessId)
        = 0;
    virtual std::vector<CashSession> findCloses(std::optional<common::Instant> start,
                                                std::optional<common::Instant> end,
                                                const std::string &businessId)
        = 0;
    virtual std::vector<ZReprint> findReprints(std::optional<common::Instant> start,
                                               std::optional<common::Instant> end,
                                               const std::string &businessId)
        = 0;
    virtual void addReprint(const ZReprint &reprint) = 0;

    // Records written here or stored since `since`, oldest first.
    virtual std::vector<CashSession> sessionChanges(common::Instant since,
                                                    const std::string &businessId)
        = 0;
    virtual std::vector<CashMovement> movementChanges(common::Instant since,
                                                      const std::string &businessId)
        = 0;
    virtual std::vector<CashCorrection> correctionChanges(common::Instant since,
                                                          const std::string &businessId)
        = 0;
    // Stores records received from elsewhere: a session held closed stays as it is, an open
    // one gives way to a newer copy; movements and corrections already held stay as they are.
    // A closed session of this workstation's till raises its Z counter to the number.
    virtual void upsertSession(const CashSession &session) = 0;
    virtual void upsertMovement(const CashMovement &movement) = 0;
    virtual void upsertCorrection(const CashCorrection &correction) = 0;
};

} // namespace tilva::domain
