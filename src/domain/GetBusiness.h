#pragma once

#include "domain/Business.h"
#include "domain/BusinessRepository.h"

#include <memory>
#include <optional>
#include <string>

namespace tilva::domain {

// The shop's details owned by a user account.
class GetBusiness
{
public:
    explicit GetBusiness(std::shared_ptr<BusinessRepository> businesses);

    // The user's most recently created live business, or none.
    std::optional<Business> execute(const std::string &userId);

private:
    std::shared_ptr<BusinessRepository> businesses_;
};

} // namespace tilva::domain
