/*
 * Merges given shop details into the stored record, or creates a record when there is none. Image
 * work comes first, so that the logo written to the repository is the value the image service
 * returned and not the data: URL. The record is then read by id, and that read decides between
 * update and creation.
 */
#include "domain/UpdateBusinessUseCase.h"

#include <string>
#include <utility>

namespace tilva::domain {

namespace {

bool isDataUrl(const Field<std::string> &value)
{
    return value.hasValue() && value->rfind("data:", 0) == 0;
}

bool isEmpty(const Field<std::string> &value)
{
    return !value.hasValue() || value->empty();
}

template<typename T>
void mergeOver(Field<T> &stored, const Field<T> &given)
{
    // The whole Field is copied, not just its value; one that was not given leaves the stored
    // field as it is.
    if (given.isGiven())
        stored = given;
}

} // namespace

UpdateBusinessUseCase::UpdateBusinessUseCase(std::shared_ptr<BusinessRepository> businesses,
                                             std::shared_ptr<ImageService> images)
    : businesses_(std::move(businesses))
    , images_(std::move(images))
{}

std::optional<Business> UpdateBusinessUseCase::execute(const Business &business)
{
    const std::string &id = business.id;
    Business given = business;

    if (isDataUrl(given.logo)) {
        if (const std::optional<Business> stored = businesses_->get(id)) {
            // An identical logo is left alone here, so only an image that is really being replaced
            // gets deleted.
            if (!isEmpty(stored->logo) && *stored->logo != *given.logo)
                images_->deleteImage(*stored->logo);
        }
        given.logo = images_->saveImage(*given.logo);
    }

    const common::Instant now = common::now();
    if (std::optional<Business> stored = businesses_->get(id)) {
        // Starting from the stored record keeps whatever the merge below does not name.
        Business merged = std::move(*stored);
        mergeOver(merged.name, given.name);
        mergeOver(merged.address, given.address);
        mergeOver(merged.phone, given.phone);
        mergeOver(merged.email, given.email);
        mergeOver(merged.registreCommerce, given.registreCommerce);
        mergeOver(merged.userId, given.userId);
        mergeOver(merged.logo, given.logo);
        mergeOver(merged.createdAt, given.createdAt);
        mergeOver(merged.isDeleted, given.isDeleted);
        // Set from the clock; an updatedAt in the given record is ignored.
        merged.updatedAt = now;
        businesses_->update(merged);
        return merged;
    }

    if (isEmpty(given.name) || isEmpty(given.userId))
        return std::nullopt;
    Business created;
    created.id = id;
    created.userId = given.userId;
    created.name = given.name;
    created.address = given.address;
    created.phone = given.phone;
    created.email = given.email;
    created.registreCommerce = given.registreCommerce;
    created.logo = given.logo;
    // One instant serves both times, so a new record starts with them equal, whatever createdAt
    // was given.
    created.createdAt = now;
    created.updatedAt = now;
    businesses_->create(created);
    return created;
}

} // namespace tilva::domain
