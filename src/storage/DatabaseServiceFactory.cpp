#include "storage/DatabaseServiceFactory.h"

namespace tilva::storage {

std::unique_ptr<DatabaseService> DatabaseServiceFactory::open(const std::filesystem::path &dataDir)
{
    auto service = std::make_unique<DatabaseService>(dataDir);
    service->bridge().load(DatabaseService::kConnection);
    return service;
}

} // namespace tilva::storage
