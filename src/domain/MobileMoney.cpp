/*
 * Checks the reference typed for a mobile money payment, first by its form and then against
 * earlier sales. Both checks trim the text first, and both return a message for the user or
 * nothing.
 */
#include "domain/MobileMoney.h"

#include "domain/SaleRepository.h"
#include "domain/StockDocument.h"

namespace tilva::domain {

std::vector<std::string> defaultMobileMoneyOperators()
{
    return {"Orange Money", "MTN MoMo", "Moov Money", "Wave"};
}

std::optional<std::string> checkReference(const std::string &reference, bool required)
{
    const std::string typed = trimmedText(reference);
    if (typed.empty()) {
        if (required) {
            return "Indiquez la référence de la transaction";
        }
        return std::nullopt;
    }
    // The length is taken after trimming, so "  AB12 " counts 4 characters and passes, while "AB1"
    // is refused.
    const std::size_t length = characterCount(typed);
    if (length < 4 || length > 40) {
        return "La référence de la transaction compte de 4 à 40 caractères";
    }
    return std::nullopt;
}

std::optional<std::string> referenceUsedWarning(SaleRepository &sales, const std::string &reference,
                                                const std::string &businessId)
{
    const std::string typed = trimmedText(reference);
    if (typed.empty()) {
        return std::nullopt;
    }
    const std::optional<Sale> earlier = sales.findByMobileMoneyReference(typed, businessId);
    if (!earlier) {
        return std::nullopt;
    }
    // A sale without a number is named by its id, so the message still points to a sale.
    return "Cette référence a déjà servi pour la vente " + earlier->number().valueOr(earlier->id());
}

} // namespace tilva::domain
