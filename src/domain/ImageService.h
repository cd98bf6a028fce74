#pragma once

#include <string>

namespace tilva::domain {

// Decides what text is stored as a product's picture or the shop's logo. It never throws:
// a picture it cannot store is kept as given, a file it cannot remove is left alone.
class ImageService
{
public:
    ImageService() = default;
    ImageService(const ImageService &) = delete;
    ImageService &operator=(const ImageService &) = delete;
    virtual ~ImageService() = default;

    // The text to store for a picture value (a data: URL, a web address, a file path, or
    // empty): a stored file's path, or the value unchanged.
    virtual std::string saveImage(const std::string &value) = 0;
    // Removes the file of a stored picture value; anything else is ignored.
    virtual void deleteImage(const std::string &value) noexcept = 0;
};

} // namespace tilva::domain
