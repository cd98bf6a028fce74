#pragma once

#include "domain/Business.h"
#include "domain/BusinessRepository.h"
#include "domain/ImageService.h"

#include <memory>
#include <optional>

namespace tilva::domain {

// Stores the shop's details as the settings give them. A stored record takes every field given
// over its own (its updatedAt becomes now); without one, a record with a name and an owner is
// created. A newly chosen logo (a data: URL) goes through the image service, and the image of
// the stored logo it replaces is removed; any other logo value is kept as given.
class UpdateBusinessUseCase
{
public:
    UpdateBusinessUseCase(std::shared_ptr<BusinessRepository> businesses,
                          std::shared_ptr<ImageService> images);

    // The record as stored, or none (nothing written, no error) when there is no stored
    // record and the name or the owner is empty. A failed write throws the repository's error.
    std::optional<Business> execute(const Business &business);

private:
    std::shared_ptr<BusinessRepository> businesses_;
    std::shared_ptr<ImageService> images_;
};

} // namespace tilva::domain
