#include "host/CommandRegistry.h"

#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"
#include "sync/ApiClient.h"
#include "sync/SyncService.h"

#include <cstdio>
#include <memory>

namespace tilva::host {

namespace {

// One synchronisation with the stored session, for shops that schedule it: the run's message
// on standard output, exit code 0 when it succeeded and 1 when it failed.
int runSync(const QStringList &args)
{
    if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: tilva sync\n");
        return 2;
    }
    sync::SyncService service(std::make_shared<storage::ProductRepositoryLocalImpl>(),
                              std::make_shared<storage::SaleRepositoryLocalImpl>(),
                              std::make_shared<storage::BusinessRepositoryLocalImpl>(),
                              std::make_shared<storage::CashierRepositoryLocalImpl>(),
                              std::make_shared<sync::ApiClient>());
    const auto result = service.sync();
    std::printf("%s\n", result.message.c_str());
    std::fflush(stdout);
    return result.success ? 0 : 1;
}

const CommandRegistrar syncCommand{"sync", &runSync,
                                   "synchronise once with the remote service and exit"};

} // namespace

} // namespace tilva::host
