/*
 * Gives the domain's cash repository interface its implementation on the local database. Callers
 * hold it as a `domain::CashRepository`; each override takes or returns plain domain records, so
 * no database type shows in a signature. The one thing the object keeps is a reference to the
 * shared database service, handed over at construction.
 */
#pragma once

#include "domain/CashRepository.h"

namespace tilva::storage {

// A forward declaration is enough while only a reference is held here. A source file that calls
// the service needs its full header.
class DatabaseService;

// Sessions in `cash_sessions` (at most one open per till, a closed one never written again),
// movements in `cash_movements`, corrections in `cash_corrections`; the sales of a session
// carry its id in `sales.session_id`. No state of its own.
class CashRepositoryLocalImpl final : public domain::CashRepository
{
public:
    // The service is borrowed, not owned: it has to outlive this repository. `explicit` keeps a
    // `DatabaseService` from turning into a repository by implicit conversion.
    explicit CashRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    std::optional<domain::CashSession> findOpen(const std::string &tillId) override;
    std::optional<domain::CashSession> findById(const std::string &id) override;
    std::optional<domain::CashSession> findByZ(const std::string &tillId,
                                               std::int64_t zNumber) override;
    std::vector<domain::CashSession> findClosed(const std::string &tillId) override;
    std::vector<domain::CashSession> findSince(common::Instant since,
                                               const std::string &businessId) override;
    void insertSession(const domain::CashSession &session) override;
    void closeSession(const domain::CashSession &session) override;
    void addMovement(const domain::CashMovement &movement) override;
    void addCorrection(const domain::CashCorrection &correction) override;
    std::vector<domain::CashMovement> movementsOf(const std::string &sessionId) override;
    std::vector<domain::CashCorrection> correctionsOf(const std::string &sessionId) override;
    std::vector<domain::SessionSale> salesOf(const std::string &sessionId) override;
    // Each bound is optional on its own, so a caller can pass a start without an end or the
    // reverse; the business id has to be given in every case.
    std::vector<domain::CashMovement> findMovements(std::optional<common::Instant> start,
                                                    std::optional<common::Instant> end,
                                                    const std::string &businessId) override;
    std::vector<domain::CashSession> findCloses(std::optional<common::Instant> start,
                                                std::optional<common::Instant> end,
                                                const std::string &businessId) override;
    std::vector<domain::ZReprint> findReprints(std::optional<common::Instant> start,
                                               std::optional<common::Instant> end,
                                               const std::string &businessId) override;
    void addReprint(const domain::ZReprint &reprint) override;
    std::vector<domain::CashSession> sessionChanges(common::Instant since,
                                                    const std::string &businessId) override;
    std::vector<domain::CashMovement> movementChanges(common::Instant since,
                                                      const std::string &businessId) override;
    std::vector<domain::CashCorrection> correctionChanges(common::Instant since,
                                                          const std::string &businessId) override;
    void upsertSession(const domain::CashSession &session) override;
    void upsertMovement(const domain::CashMovement &movement) override;
    void upsertCorrection(const domain::CashCorrection &correction) override;

private:
    // A reference member cannot be reseated, so the class has no copy assignment; a
    // copy-constructed repository would work on the same service.
    DatabaseService &database_;
};

} // namespace tilva::storage
