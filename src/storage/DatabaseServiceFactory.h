#pragma once

#include "storage/DatabaseService.h"

#include <filesystem>
#include <memory>

namespace tilva::storage {

// Where the one DatabaseService of a data folder is made: the host (or one of its commands)
// opens it once, keeps it as long as the process needs it, and hands it to the composition
// root, which gives it to every repository.
class DatabaseServiceFactory final
{
public:
    DatabaseServiceFactory() = delete;

    // The service of that folder. Nothing is read or written yet: the first repository call
    // initialises it (DatabaseService::ready), on the worker that makes it, so that a folder
    // that cannot be opened is that call's own failure.
    static std::unique_ptr<DatabaseService> open(const std::filesystem::path &dataDir);
};

} // namespace tilva::storage
