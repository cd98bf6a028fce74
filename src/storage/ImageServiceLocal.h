#pragma once

#include "domain/ImageService.h"

namespace tilva::storage {

// Pictures stay inside the rows: a data: URL or a web address is stored as given, so saving
// returns the value unchanged and deleting has nothing to remove.
class ImageServiceLocal final : public domain::ImageService
{
public:
    ImageServiceLocal() = default;

    std::string saveImage(const std::string &value) override;
    void deleteImage(const std::string &value) noexcept override;
};

} // namespace tilva::storage
