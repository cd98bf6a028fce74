/*
 * Registers --help through a namespace-scope object, whose handler writes the usage text to
 * standard output and returns 0.
 */
#include "host/CommandRegistry.h"
#include "host/HostOptions.h"

#include <cstdio>

namespace tilva::host {

namespace {

int printHelp(const app::Workspace &, const QStringList &)
{
    std::fputs(qPrintable(usageText()), stdout);
    return 0;
}

const CommandRegistrar helpCommand{"--help", &printHelp, "print this help"};

} // namespace

} // namespace tilva::host
