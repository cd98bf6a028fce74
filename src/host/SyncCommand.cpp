#include "host/Commands.h"

#include "app/Shop.h"
#include "sync/SyncService.h"

#include <cstdio>
#include <memory>

namespace tilva::host {

// One synchronisation with the stored session, for shops that schedule it: the run's message
// on standard output, exit code 0 when it succeeded and 1 when it failed.
int runSync(const app::Workspace &workspace, const CommandArguments &)
{
    const app::Shop shop(workspace);
    const auto result = shop.syncService()->sync();
    std::printf("%s\n", result.message.c_str());
    std::fflush(stdout);
    return result.success ? 0 : 1;
}

} // namespace tilva::host
