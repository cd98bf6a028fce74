#pragma once

#include "common/Logger.h"

#include <filesystem>
#include <string>

namespace tilva::app {

// Where one run of the program works and what it talks to, read once by the host from the
// command line and the environment and handed down; nothing below the host looks these up.
struct Workspace
{
    // Holds tilva.db, local-storage.json and the backups.
    std::filesystem::path dataDir;
    // Where exports and receipts are delivered.
    std::filesystem::path downloadDir;
    // The remote service's address, without a trailing slash.
    std::string apiUrl = "http://localhost:3001";
    // A private authority that an https:// service is verified with; empty: the system's.
    std::filesystem::path caFile;
    // The user's own proxy exceptions (no_proxy), added to the loopback addresses.
    std::string noProxy;
    common::LogLevel logLevel = common::LogLevel::Warn;
};

} // namespace tilva::app
