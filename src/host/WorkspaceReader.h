#pragma once

#include "app/Workspace.h"

namespace tilva::host {

// The workspace as this process's environment gives it, read once at start-up:
//   TILVA_DATA_DIR      the data folder; else $XDG_DATA_HOME (or ~/.local/share; %APPDATA% on
//                       Windows) joined with com.tilva.pos
//   TILVA_DOWNLOAD_DIR  the download folder; else the desktop's own (user-dirs.dirs)
//   TILVA_API_URL       the remote service; else http://localhost:3001
//   TILVA_API_CA        a private authority for an https:// service
//   no_proxy, NO_PROXY  the user's proxy exceptions
//   TILVA_LOG_LEVEL     debug, info, warn (the default) or error
app::Workspace readWorkspace();

// The log level a TILVA_LOG_LEVEL text names; WARN for any other text.
common::LogLevel logLevelNamed(const std::string &text);

} // namespace tilva::host
