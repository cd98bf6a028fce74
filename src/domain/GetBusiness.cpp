/*
 * Looks up a user's business by passing the user id to the shared repository and returning its
 * answer unchanged.
 */
#include "domain/GetBusiness.h"

#include <utility>

namespace tilva::domain {

GetBusiness::GetBusiness(std::shared_ptr<BusinessRepository> businesses)
    : businesses_(std::move(businesses))
{}

std::optional<Business> GetBusiness::execute(const std::string &userId)
{
    return businesses_->getByUserId(userId);
}

} // namespace tilva::domain
