/*
 * Makes session ids and the label a Z number is shown under.
 */
#include "domain/CashSession.h"

#include "common/Uuid.h"

namespace tilva::domain {

std::string newSessionId()
{
    return "ses_" + common::uuidV4();
}

std::string zLabel(std::int64_t n)
{
    return "Z n° " + std::to_string(n);
}

} // namespace tilva::domain
