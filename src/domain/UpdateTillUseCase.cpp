/*
 * Changes this workstation's till: the stored till is copied, its new label, code and business are
 * checked by building a Till, the code is compared with the other tills of that business, and only
 * then does the repository write.
 */
#include "domain/UpdateTillUseCase.h"
#include "domain/TextRules.h"

#include "domain/DomainError.h"

#include <utility>

namespace tilva::domain {

UpdateTillUseCase::UpdateTillUseCase(std::shared_ptr<TillRepository> tills)
    : tills_(std::move(tills))
{}

Till UpdateTillUseCase::current()
{
    return tills_->local();
}

Till UpdateTillUseCase::execute(const std::string &label, const std::string &code,
                                const std::string &businessId)
{
    const Till local = tills_->local();
    TillInit changed = local.init();
    changed.label = trimmedText(label);
    changed.code = trimmedText(code);
    changed.businessId = businessId;
    const Till wanted(std::move(changed));
    // Two tills with one code would print the same numbers.
    for (const Till &other : tills_->findByBusiness(businessId)) {
        // The list may hold this till itself, so its own id is skipped; otherwise saving an
        // unchanged code would be refused.
        if (other.id() != local.id() && other.code() == wanted.code()) {
            throw ValidationError("Le code " + wanted.code()
                                  + " est déjà celui d'une autre caisse");
        }
    }
    return tills_->updateLocal(wanted.label(), wanted.code(), wanted.businessId());
}

} // namespace tilva::domain
