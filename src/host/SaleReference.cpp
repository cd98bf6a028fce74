/*
 * Finds a sale from what a person typed. It first asks for the id directly, as typed and then in
 * lower case, and only then scans the business's sales without regard to case. An exact id wins
 * over an ending, and an ending counts only when it is unique.
 */
#include "host/SaleReference.h"

#include "common/Utf8.h"

#include <algorithm>
#include <vector>

namespace tilva::host {

namespace {

constexpr std::size_t kReferenceLength = 12;

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    // For " ab " first is 1 and the last kept index is 2, so the length is 2 - 1 + 1 = 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::optional<domain::Sale> findSaleByReference(domain::SaleRepository &sales,
                                                const std::string &businessId,
                                                const std::string &typed)
{
    std::string text = trimmed(typed);
    if (text.starts_with('#')) {
        // Trimmed again for input such as "# ab12".
        text = trimmed(text.substr(1));
    }
    if (text.empty() || businessId.empty()) {
        return std::nullopt;
    }
    // findById is not given the business, so its result is checked here.
    const auto ours = [&businessId](const std::optional<domain::Sale> &sale) {
        return sale && sale->businessId().valueOr(std::string()) == businessId;
    };
    // The ids this program makes are lower case: most lookups end here.
    for (const std::string &id : {text, common::asciiLower(text)}) {
        if (auto sale = sales.findById(id); ours(sale)) {
            return sale;
        }
    }
    const std::string wanted = common::asciiUpper(text);
    std::vector<domain::Sale> endingWith;
    for (domain::Sale &sale : sales.findAll(businessId)) {
        const std::string id = common::asciiUpper(sale.id());
        if (id == wanted) {
            return std::move(sale);
        }
        // Eleven or thirteen typed characters match only as a whole id.
        if (wanted.size() == kReferenceLength && id.ends_with(wanted)) {
            endingWith.push_back(std::move(sale));
        }
    }
    if (endingWith.size() > 1) {
        throw AmbiguousReferenceError("Référence ambiguë: " + text + " désigne "
                                      + std::to_string(endingWith.size())
                                      + " ventes; indiquez l'identifiant complet");
    }
    if (endingWith.size() == 1) {
        return std::move(endingWith.front());
    }
    return std::nullopt;
}

} // namespace tilva::host
