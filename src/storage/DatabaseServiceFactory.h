#pragma once

#include "storage/DatabaseService.h"

#include <memory>

namespace tilva::storage {

// Gives every repository the one shared DatabaseService.
class DatabaseServiceFactory final
{
public:
    DatabaseServiceFactory() = delete;

    // The shared service, created and initialised by the first call. Callers arriving while
    // that initialisation runs wait for it and share its outcome (one load, one schema run);
    // after a failure every waiter receives it and the next call starts afresh.
    static std::shared_ptr<DatabaseService> getInstance();
    // Closes and forgets the service and any initialisation in progress; the next
    // getInstance() starts afresh.
    static void reset();
};

} // namespace tilva::storage
