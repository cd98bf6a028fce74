/*
 * Checks a cash movement before it is recorded and makes the ids of movements and corrections.
 * validateMovement tests the amount, then the motif against its type, then the note, and throws at
 * the first failure, so only one error is reported. Its length rule for notes, isValidReason, is
 * exposed for other typed motifs.
 */
#include "domain/CashMovement.h"
#include "domain/TextRules.h"

#include "common/Uuid.h"
#include "domain/DomainError.h"

#include <algorithm>
#include <cmath>

namespace tilva::domain {

namespace {

template<std::size_t N>
bool listed(const std::array<std::string_view, N> &list, std::string_view reason)
{
    return std::find(list.begin(), list.end(), reason) != list.end();
}

} // namespace

bool isValidReason(std::string_view text)
{
    const std::size_t length = characterCount(trimmedText(text));
    return length >= 3 && length <= 200;
}

void validateMovement(const CashMovement &movement)
{
    // The negated comparison also refuses NaN; 12.5 fails the floor test.
    if (!(movement.amount > 0) || !std::isfinite(movement.amount)
        || std::floor(movement.amount) != movement.amount) {
        throw ValidationError("Le montant doit être supérieur à 0");
    }
    const bool in = movement.type == kCashIn;
    // A motif counts only under its own type: "Retrait du gérant" with type "in" is unknown.
    const bool known = in ? listed(kCashInReasons, movement.reason)
                          : movement.type == kCashOut && listed(kCashOutReasons, movement.reason);
    if (!known) {
        throw ValidationError("Motif de mouvement inconnu");
    }
    // Relies on the position in the list, so a motif added after the last one would take over the
    // need for a note.
    const bool needsNote = movement.reason == (in ? kCashInReasons.back() : kCashOutReasons.back());
    const bool hasNote = movement.note && !trimmedText(*movement.note).empty();
    // A blank note counts as none, while a two-character note is refused even where it is
    // optional.
    if ((needsNote || hasNote) && !(hasNote && isValidReason(*movement.note))) {
        throw ValidationError("Indiquez une note pour ce motif");
    }
}

std::string newCashMovementId()
{
    return "cmv_" + common::uuidV4();
}

std::string newCashCorrectionId()
{
    return "ccr_" + common::uuidV4();
}

} // namespace tilva::domain
