#pragma once

#include "domain/TextRules.h"

#include "common/Time.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tilva::domain {

inline constexpr std::string_view kCashIn = "in";
inline constexpr std::string_view kCashOut = "out";

// The motifs a cash movement is recorded under; the last of each list needs a note.
inline constexpr std::array<std::string_view, 2> kCashInReasons{"Apport de monnaie",
                                                                "Autre entrée"};
inline constexpr std::array<std::string_view, 4> kCashOutReasons{
    "Achat / dépense", "Retrait du gérant", "Versement en banque", "Autre sortie"};

// Cash put into or taken out of the drawer outside a sale. Never changed once written: a
// mistaken movement is cancelled by the opposite one, which names it in `cancels`.
struct CashMovement
{
    std::string id{};
    std::string businessId{};
    std::string tillId{};
    std::string sessionId{};
    std::string type{};
    double amount = 0;
    std::string reason{};
    std::optional<std::string> note{};
    std::optional<std::string> cancels{};
    std::string cashierId{};
    common::Instant createdAt{};
    common::Instant updatedAt{};

    bool operator==(const CashMovement &) const = default;
};

// A correction of a closed session's counted cash, made by an administrator afterwards; the
// Z keeps its first figures and prints this after them.
struct CashCorrection
{
    std::string id{};
    std::string businessId{};
    std::string tillId{};
    std::string sessionId{};
    double countedCash = 0;
    std::string reason{};
    std::string cashierId{};
    common::Instant createdAt{};
    common::Instant updatedAt{};

    bool operator==(const CashCorrection &) const = default;
};

// Throws ValidationError "Le montant doit être supérieur à 0" for an amount that is not a whole
// number above 0, "Motif de mouvement inconnu" for a motif outside the type's list (or an
// unknown type), and "Indiquez une note pour ce motif" when the motif needs a note and has none
// of 3 to 200 characters; a note given is held to the same length.
void validateMovement(const CashMovement &movement);
// A reason of 3 to 200 characters once trimmed, as the records' motifs require.
bool isValidReason(std::string_view text);

// "cmv_" and "ccr_" + a version-4 UUID.
std::string newCashMovementId();
std::string newCashCorrectionId();

} // namespace tilva::domain
