#pragma once

#include "domain/Field.h"

#include <string>
#include <string_view>

namespace tilva::storage {

// The picture shown when a product or the shop has none; the user interface maps it to its
// bundled resource.
inline constexpr const char *kPlaceholderImage = "/placeholder.svg";

// Whether pictures may be stored as files of the application's own folder. They are not in
// this application: pictures stay inside the rows, as the data: URLs or web addresses given.
bool isDesktopHost();

// The address a picture element should load for a stored picture value: "/placeholder.svg"
// when there is none (empty or absent), otherwise the value itself (a data: URL, a web or
// blob: address, or a path).
std::string convertImageSrc(std::string_view value);
std::string convertImageSrc(const domain::Field<std::string> &value);

} // namespace tilva::storage
