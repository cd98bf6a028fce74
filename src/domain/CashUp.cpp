/*
 * Runs the life of a till's cash session: opening, movements, the running report, the close, then
 * corrections and reprints. Typed input is checked before the transaction starts, while checks
 * that depend on stored records run inside it, next to the write they protect. No session is
 * cached, so each operation on the open one looks it up again for the local till. A session must
 * be open before a movement, a running report or a close, and closed before a correction. The
 * close freezes the report as JSON, and summaryOf reads it back.
 */
#include "domain/CashUp.h"

#include "common/Uuid.h"
#include "domain/CashierRepository.h"
#include "domain/DomainError.h"
#include "domain/TillRepository.h"

#include <cmath>
#include <utility>

namespace tilva::domain {

namespace {

// Accepts 0, unlike a movement's amount, since an empty drawer is a valid count; refuses
// negatives, fractions, NaN and infinity.
bool isWholeAmount(double amount)
{
    return std::isfinite(amount) && amount >= 0 && std::floor(amount) == amount;
}

ValidationError closedTill()
{
    return ValidationError("La caisse est fermée");
}

} // namespace

CashUp::CashUp(std::shared_ptr<CashRepository> cash, std::shared_ptr<TillRepository> tills,
               std::shared_ptr<CashierRepository> cashiers,
               std::shared_ptr<TransactionRunner> transactions)
    : cash_(std::move(cash))
    , tills_(std::move(tills))
    , cashiers_(std::move(cashiers))
    , transactions_(std::move(transactions))
{}

std::optional<CashSession> CashUp::openSession() const
{
    return cash_->findOpen(tills_->local().id());
}

// Depends on findClosed giving the newest close first. A till never closed before gives 0, so its
// first opening shows the whole float as the difference.
double CashUp::keptFloat() const
{
    const std::vector<CashSession> closed = cash_->findClosed(tills_->local().id());
    return closed.empty() ? 0 : closed.front().keptFloat.value_or(0);
}

CashSession CashUp::open(const OpenSessionInput &input)
{
    if (!isWholeAmount(input.openingFloat)) {
        throw ValidationError("Le fond de caisse doit être un nombre entier positif ou nul");
    }
    CashSession session;
    // The search for an open session and the insert share one transaction, so the check and the
    // write belong together.
    transactions_->run([&] {
        const Till till = tills_->local();
        if (cash_->findOpen(till.id())) {
            throw ValidationError("La caisse est déjà ouverte");
        }
        const common::Instant now = common::now();
        // The status is not set here and keeps its default, kSessionOpen. Typing 20000 when 15000
        // was kept gives an openingDifference of 5000.
        session = CashSession{
            .id = newSessionId(),
            .businessId = input.businessId.empty() ? till.businessId() : input.businessId,
            .tillId = till.id(),
            .openedBy = input.cashierId,
            .openedAt = now,
            .openingFloat = input.openingFloat,
            .openingDifference = input.openingFloat - keptFloat(),
            .createdAt = now,
            .updatedAt = now,
        };
        cash_->insertSession(session);
    });
    return session;
}

CashMovement CashUp::recordMovement(const CashMovementInput &input)
{
    // The business, till and session stay empty until the open session is found below;
    // validateMovement doesn't look at them.
    CashMovement movement{
        .id = newCashMovementId(),
        .type = input.type,
        .amount = input.amount,
        .reason = input.reason,
        .note = input.note ? std::optional(trimmedText(*input.note)) : std::nullopt,
        .cancels = input.cancels,
        .cashierId = input.cashierId,
    };
    // A note of spaces only is stored as no note, not as an empty string.
    if (movement.note && movement.note->empty()) {
        movement.note.reset();
    }
    validateMovement(movement);
    transactions_->run([&] {
        const std::optional<CashSession> session = openSession();
        if (!session) {
            throw closedTill();
        }
        // Taken from the session and not from the input, so the movement can't name a different
        // till or business than the session it counts in.
        movement.businessId = session->businessId;
        movement.tillId = session->tillId;
        movement.sessionId = session->id;
        movement.createdAt = movement.updatedAt = common::now();
        cash_->addMovement(movement);
    });
    return movement;
}

// Falls back to the id itself when the user is not found or has no username, so a report line
// still identifies someone. An empty id gives an empty name.
std::string CashUp::nameOf(const std::string &cashierId) const
{
    if (cashierId.empty()) {
        return {};
    }
    const std::optional<Cashier> cashier = cashiers_->findById(cashierId);
    return cashier ? cashier->username.valueOr(cashierId) : cashierId;
}

// Builds the part that a running report and a close have in common. The Z number, closing details
// and counted amounts keep their defaults, which is what currentReport returns; close fills them
// in afterwards.
CashSummary CashUp::reportOf(const CashSession &session) const
{
    const Till till = tills_->local();
    CashSummary summary{
        .tillLabel = till.label(),
        .tillCode = till.code(),
        .openedAt = common::toIso(session.openedAt),
        .openedBy = nameOf(session.openedBy),
        .figures
        = sessionFigures(session, cash_->salesOf(session.id), cash_->movementsOf(session.id),
                         [this](const std::string &id) { return nameOf(id); }),
    };
    return summary;
}

CashSummary CashUp::currentReport() const
{
    const std::optional<CashSession> session = openSession();
    if (!session) {
        throw closedTill();
    }
    return reportOf(*session);
}

ClosedSession CashUp::close(const CloseSessionInput &input)
{
    // A missing count is refused, but a count of 0 is accepted.
    if (!input.countedCash || !isWholeAmount(*input.countedCash)) {
        throw ValidationError("Indiquez les espèces comptées");
    }
    // With 50000 counted, withdrawing 30000 keeps 20000 and withdrawing 50000 keeps 0; 60000 is
    // refused, so the kept float can't go negative.
    if (!isWholeAmount(input.withdrawn) || input.withdrawn > *input.countedCash) {
        throw ValidationError("Le versement dépasse les espèces comptées");
    }
    std::optional<ClosedSession> closed;
    transactions_->run([&] {
        std::optional<CashSession> session = openSession();
        if (!session) {
            throw closedTill();
        }
        // Computed inside the transaction, so the frozen figures and the close that carries them
        // are handled as one unit.
        CashSummary summary = reportOf(*session);
        summary.counted = true;
        // Must be set before variance() is called, which would otherwise return minus the expected
        // cash. With 32000 expected and 31500 counted, the variance is -500 and a motif is
        // required.
        summary.countedCash = *input.countedCash;
        const std::string reason = trimmedText(input.varianceReason);
        if (summary.variance() != 0 && !isValidReason(reason)) {
            throw ValidationError("Indiquez le motif de l'écart");
        }
        // Taken in the close's transaction: a close that is not written leaves no gap.
        const std::int64_t n = tills_->takeNumber(session->tillId, kZSequence);
        const common::Instant now = common::now();
        summary.zNumber = n;
        summary.closedAt = common::toIso(now);
        summary.closedBy = nameOf(input.cashierId);
        // The flag keeps "not counted" apart from "counted as 0", which value_or(0) alone would
        // merge.
        summary.mobileMoneyCounted = input.countedMobileMoney.has_value();
        summary.countedMobileMoney = input.countedMobileMoney.value_or(0);
        summary.cardCounted = input.countedCard.has_value();
        summary.countedCard = input.countedCard.value_or(0);
        summary.withdrawn = input.withdrawn;
        summary.keptFloat = *input.countedCash - input.withdrawn;
        // A motif typed when the count matches is dropped, and the session's varianceReason then
        // stays unset.
        summary.varianceReason = summary.variance() != 0 ? reason : std::string();

        session->status = std::string(kSessionClosed);
        session->closedBy = input.cashierId;
        session->closedAt = now;
        session->zNumber = n;
        session->countedCash = input.countedCash;
        session->countedMobileMoney = input.countedMobileMoney;
        session->countedCard = input.countedCard;
        session->withdrawn = input.withdrawn;
        // The next opening reads this value through keptFloat() to work out its difference.
        session->keptFloat = summary.keptFloat;
        if (!summary.varianceReason.empty()) {
            session->varianceReason = summary.varianceReason;
        }
        // Must follow the last change to the summary, since later changes would be missing from
        // the frozen copy.
        session->summary = summaryToJson(summary);
        session->updatedAt = now;
        cash_->closeSession(*session);
        // The summary is moved only now that its JSON has been made.
        closed.emplace(ClosedSession{*session, std::move(summary)});
    });
    return std::move(*closed);
}

// Adds a separate record and leaves the session and its frozen summary as they were.
CashCorrection CashUp::correct(const std::string &sessionId, double countedCash,
                               const std::string &reason, const std::string &cashierId)
{
    if (!isWholeAmount(countedCash)) {
        throw ValidationError("Espèces comptées invalides");
    }
    if (!isValidReason(reason)) {
        throw ValidationError("Motif invalide");
    }
    CashCorrection correction;
    transactions_->run([&] {
        const std::optional<CashSession> session = cash_->findById(sessionId);
        // An unknown id and a session still open get the same message.
        if (!session || session->isOpen()) {
            throw ValidationError("Seule une caisse clôturée se rectifie");
        }
        const common::Instant now = common::now();
        correction = CashCorrection{
            .id = newCashCorrectionId(),
            .businessId = session->businessId,
            .tillId = session->tillId,
            .sessionId = session->id,
            .countedCash = countedCash,
            .reason = trimmedText(reason),
            .cashierId = cashierId,
            .createdAt = now,
            .updatedAt = now,
        };
        cash_->addCorrection(correction);
    });
    return correction;
}

CashSummary CashUp::summaryOf(const CashSession &session)
{
    return summaryFromJson(session.summary);
}

// Searches the local till only, as Z numbers are counted per till.
std::optional<CashSession> CashUp::findZ(std::int64_t zNumber) const
{
    return cash_->findByZ(tills_->local().id(), zNumber);
}

std::vector<CashSession> CashUp::history() const
{
    return cash_->findClosed(tills_->local().id());
}

void CashUp::recordReprint(const CashSession &session, const std::string &cashierId)
{
    cash_->addReprint({.id = "zrp_" + common::uuidV4(),
                       .businessId = session.businessId,
                       .tillId = session.tillId,
                       .sessionId = session.id,
                       .zNumber = session.zNumber.value_or(0),
                       .cashierId = cashierId,
                       .createdAt = common::now()});
}

// Keeps the repository's oldest-first order, so the last entry is the latest corrected count.
std::vector<Rectification> CashUp::rectificationsOf(const std::string &sessionId) const
{
    std::vector<Rectification> out;
    for (const CashCorrection &c : cash_->correctionsOf(sessionId)) {
        out.push_back({.at = c.createdAt,
                       .user = nameOf(c.cashierId),
                       .countedCash = c.countedCash,
                       .reason = c.reason});
    }
    return out;
}

} // namespace tilva::domain
