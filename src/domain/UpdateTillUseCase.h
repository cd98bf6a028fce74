#pragma once

#include "domain/Till.h"
#include "domain/TillRepository.h"

#include <memory>
#include <string>

namespace tilva::domain {

// The administrator's "Caisse" settings: this workstation's label and code.
class UpdateTillUseCase
{
public:
    explicit UpdateTillUseCase(std::shared_ptr<TillRepository> tills);

    // This workstation's till as stored.
    Till current();
    // Writes the label and the code (blanks around them dropped) and the business; throws, with
    // nothing written, the till's own ValidationError, or ValidationError "Le code {code} est
    // déjà celui d'une autre caisse" when another till of the business pulled here has it.
    Till execute(const std::string &label, const std::string &code, const std::string &businessId);

private:
    std::shared_ptr<TillRepository> tills_;
};

} // namespace tilva::domain
