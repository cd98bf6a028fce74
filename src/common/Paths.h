#pragma once

#include "common/Identity.h"

#include <filesystem>

namespace tilva::common {

// TILVA_DATA_DIR when set; otherwise the roaming application-data folder joined with the
// application identifier ($XDG_DATA_HOME or ~/.local/share on Linux, %APPDATA% on Windows).
// Read afresh at each call; the folder is not created here.
std::filesystem::path dataDir();

// TILVA_DOWNLOAD_DIR when set; otherwise the user's Downloads folder.
std::filesystem::path downloadDir();

} // namespace tilva::common
