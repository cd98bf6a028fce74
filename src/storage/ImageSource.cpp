/*
 * Chooses the address to show for a stored picture; the field overload treats an absent value like
 * an empty text.
 */
#include "storage/ImageSource.h"

namespace tilva::storage {

bool isDesktopHost()
{
    return false;
}

std::string convertImageSrc(std::string_view value)
{
    if (value.empty()) {
        return kPlaceholderImage;
    }
    return std::string(value);
}

std::string convertImageSrc(const domain::Field<std::string> &value)
{
    return value.hasValue() ? convertImageSrc(std::string_view(*value)) : kPlaceholderImage;
}

} // namespace tilva::storage
