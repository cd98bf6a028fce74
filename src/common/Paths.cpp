/*
 * Works out the data and download folders from environment variables: the application's own
 * variable is tried first, then the conventions of the platform.
 */
#include "common/Paths.h"

#include <cstdlib>

namespace tilva::common {

namespace {

std::filesystem::path envPath(const char *name)
{
    const char *value = std::getenv(name);
    // A variable set to nothing counts as unset, so callers need only test for an empty path.
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path homeDir()
{
#ifdef _WIN32
    return envPath("USERPROFILE");
#else
    return envPath("HOME");
#endif
}

} // namespace

std::filesystem::path dataDir()
{
    if (auto dir = envPath("TILVA_DATA_DIR"); !dir.empty()) {
        // An explicit folder is used as it stands, without the application identifier appended.
        return dir;
    }
#ifdef _WIN32
    return envPath("APPDATA") / kAppIdentifier;
#else
    if (auto xdg = envPath("XDG_DATA_HOME"); !xdg.empty()) {
        return xdg / kAppIdentifier;
    }
    return homeDir() / ".local" / "share" / kAppIdentifier;
#endif
}

std::filesystem::path downloadDir()
{
    if (auto dir = envPath("TILVA_DOWNLOAD_DIR"); !dir.empty()) {
        return dir;
    }
#ifndef _WIN32
    if (auto xdg = envPath("XDG_DOWNLOAD_DIR"); !xdg.empty()) {
        return xdg;
    }
#endif
    return homeDir() / "Downloads";
}

} // namespace tilva::common
