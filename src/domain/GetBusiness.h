#pragma once

#include "domain/Business.h"
#include "domain/BusinessRepository.h"

#include <memory>
#include <optional>
#include <string>

namespace tilva::domain {

// The shop's details of a user: the most recently created live business that the user owns.
class GetBusiness
{
public:
    explicit GetBusiness(std::shared_ptr<BusinessRepository> businesses);

    // None when the user owns no business, or when it cannot be read.
    std::optional<Business> execute(const std::string &userId);

private:
    std::shared_ptr<BusinessRepository> businesses_;
};

} // namespace tilva::domain
