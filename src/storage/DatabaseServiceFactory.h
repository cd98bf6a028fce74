#pragma once

#include "storage/DatabaseService.h"

#include <filesystem>
#include <memory>

namespace tilva::storage {

// Where the one DatabaseService of a data folder is made: the composition root (or a command
// of the host) opens it once and hands it to every repository.
class DatabaseServiceFactory final
{
public:
    DatabaseServiceFactory() = delete;

    // The service of that folder with its database file open, the folder and the file made
    // when missing. Throws DatabaseError with the reason when they cannot be made or opened.
    // The tables and migrations follow at the first repository call (DatabaseService::ready),
    // on the worker that makes it.
    static std::unique_ptr<DatabaseService> open(const std::filesystem::path &dataDir);
};

} // namespace tilva::storage
