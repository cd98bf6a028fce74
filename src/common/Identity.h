#pragma once

#include "common/AppVersion.h"

namespace tilva::common {

// The application's identity, in one place.
inline constexpr const char *kProductName = "Tilva";
// Names the per-user folders of the application.
inline constexpr const char *kAppIdentifier = "com.tilva.pos";
// The version strings of the executable, which have never followed kAppVersion
// (common/AppVersion.h).
inline constexpr const char *kExecutableVersion = "0.1.0";
inline constexpr const char *kWindowTitle
    = "Tilva - Gestion simplifiée et élégante pour votre commerce";

} // namespace tilva::common
