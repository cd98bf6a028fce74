/*
 * Builds the service over the folder and gives the caller sole ownership of it.
 */
#include "storage/DatabaseServiceFactory.h"

namespace tilva::storage {

std::unique_ptr<DatabaseService> DatabaseServiceFactory::open(const std::filesystem::path &dataDir)
{
    return std::make_unique<DatabaseService>(dataDir);
}

} // namespace tilva::storage
