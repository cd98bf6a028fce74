/*
 * Chooses the store by the form of its address. The prefix test is case-sensitive and starts at
 * position 0.
 */
#include "SyncStore.h"

#include "PostgresSyncStore.h"
#include "SqliteSyncStore.h"

namespace tilva::syncserver {

bool isPostgresUrl(const std::string &db)
{
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<SyncStore> openStore(const std::string &db, const StoreOptions &options)
{
    if (isPostgresUrl(db)) {
        return std::make_unique<PostgresSyncStore>(db, options);
    }
    // The pool size and timeout in `options` have no effect here.
    return std::make_unique<SqliteSyncStore>(db);
}

} // namespace tilva::syncserver
