#include "storage/ImageServiceLocal.h"

namespace tilva::storage {

std::string ImageServiceLocal::saveImage(const std::string &value)
{
    // Only a host that keeps pictures as files would store them elsewhere; this one does not.
    return value;
}

void ImageServiceLocal::deleteImage(const std::string &) noexcept {}

} // namespace tilva::storage
