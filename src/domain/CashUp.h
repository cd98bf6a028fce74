#pragma once

#include "domain/CashFigures.h"
#include "domain/CashMovement.h"
#include "domain/CashRepository.h"
#include "domain/CashSession.h"
#include "domain/TransactionRunner.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

class CashierRepository;
class TillRepository;

struct OpenSessionInput
{
    double openingFloat = 0;
    std::string cashierId{};
    std::string businessId{};
};

struct CashMovementInput
{
    std::string type{};
    double amount = 0;
    std::string reason{};
    std::optional<std::string> note{};
    std::optional<std::string> cancels{};
    std::string cashierId{};
};

struct CloseSessionInput
{
    std::optional<double> countedCash{};
    std::optional<double> countedMobileMoney{};
    std::optional<double> countedCard{};
    double withdrawn = 0;
    std::string varianceReason{};
    std::string cashierId{};
};

// A closed session with the report frozen into it.
struct ClosedSession
{
    CashSession session;
    CashSummary summary;
};

// The cash drawer of this workstation's till: opening, movements, the X as it stands, the
// close with its numbered Z, and corrections of a closed count. Every operation is local and
// one transaction; a failed read or write throws with nothing written.
class CashUp final
{
public:
    CashUp(std::shared_ptr<CashRepository> cash, std::shared_ptr<TillRepository> tills,
           std::shared_ptr<CashierRepository> cashiers,
           std::shared_ptr<TransactionRunner> transactions);

    std::optional<CashSession> openSession() const;
    // The float kept at the till's last close, 0 before the first.
    double keptFloat() const;
    // Throws ValidationError "Le fond de caisse doit être un nombre entier positif ou nul" and
    // "La caisse est déjà ouverte".
    CashSession open(const OpenSessionInput &input);
    // Throws validateMovement()'s errors and "La caisse est fermée".
    CashMovement recordMovement(const CashMovementInput &input);
    // The open session's report as it stands, unnumbered; throws "La caisse est fermée".
    CashSummary currentReport() const;
    // Closes the open session with the till's next Z number and its frozen report. Throws
    // ValidationError "Indiquez les espèces comptées", "Indiquez le motif de l'écart" (a
    // variance other than 0 needs 3 to 200 characters), "Le versement dépasse les espèces
    // comptées" and "La caisse est fermée".
    ClosedSession close(const CloseSessionInput &input);
    // Throws "Motif invalide" and "Espèces comptées invalides"; the session must be closed.
    CashCorrection correct(const std::string &sessionId, double countedCash,
                           const std::string &reason, const std::string &cashierId);

    // The report frozen into a closed session.
    static CashSummary summaryOf(const CashSession &session);
    // This till's session closed under that Z number.
    std::optional<CashSession> findZ(std::int64_t zNumber) const;
    // This till's closed sessions, newest first.
    std::vector<CashSession> history() const;
    // Keeps, for the journal, that the user printed or wrote the closed session's report again.
    void recordReprint(const CashSession &session, const std::string &cashierId);
    // The corrections of a closed session's count, oldest first, their users named.
    std::vector<Rectification> rectificationsOf(const std::string &sessionId) const;

private:
    CashSummary reportOf(const CashSession &session) const;
    std::string nameOf(const std::string &cashierId) const;

    std::shared_ptr<CashRepository> cash_;
    std::shared_ptr<TillRepository> tills_;
    std::shared_ptr<CashierRepository> cashiers_;
    std::shared_ptr<TransactionRunner> transactions_;
};

} // namespace tilva::domain
