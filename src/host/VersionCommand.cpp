/*
 * Hands "--version" and its handler to a static registrar, whose constructor runs during the
 * program's static initialisation.
 */
#include "host/CommandRegistry.h"

#include "common/Identity.h"

#include <cstdio>

namespace tilva::host {

namespace {

int printVersion(const app::Workspace &, const QStringList &)
{
    std::printf("%s\n", common::kAppVersion);
    return 0;
}

const CommandRegistrar versionCommand{"--version", &printVersion, "print the version"};

} // namespace

} // namespace tilva::host
