#pragma once

#include "app/Workspace.h"
#include "host/CommandLine.h"

#include <optional>
#include <span>

namespace tilva::host {

// A sub-command of the executable ("tilva sync", "tilva --demo-shop DIR"). It receives the
// workspace the host read and the arguments the host read after its name, and answers the
// process exit code. It runs before any application object exists, so it creates the one it
// needs (QCoreApplication or QGuiApplication); the application's name, version and domain are
// already set.
using CommandFunction = int (*)(const app::Workspace &workspace, const CommandArguments &args);

// An option a command takes; without a value name it is a flag.
struct CommandOption
{
    const char *name;
    const char *valueName = nullptr;
};

struct Command
{
    const char *name;
    // What the command does, for the help; French.
    const char *summary;
    CommandFunction run;
    std::span<const CommandOption> options = {};
    // How many positional arguments it takes; a maximum of -1 takes any number.
    int minArguments = 0;
    int maxArguments = 0;
    // Refused arguments print this and give exit code 2 before the command runs; without it
    // the command reports them in its own words.
    const char *usage = nullptr;
    // -h and --help ask for the command's own help.
    bool hasHelp = false;
    // Its arguments are taken as typed, never as options: a till token may begin with '-'.
    bool verbatim = false;
};

// Every sub-command, in the order the help lists them.
std::span<const Command> commands();

// Runs the command with the arguments read for it. An exception from the command is reported
// on standard error and gives exit code 1.
int runCommand(const app::Workspace &workspace, const Command &command,
               const CommandArguments &args);

int runSync(const app::Workspace &workspace, const CommandArguments &args);
int runSyncToken(const app::Workspace &workspace, const CommandArguments &args);
int runDemoShop(const app::Workspace &workspace, const CommandArguments &args);
int runExport(const app::Workspace &workspace, const CommandArguments &args);
int runPrint(const app::Workspace &workspace, const CommandArguments &args);
int runCashReport(const app::Workspace &workspace, const CommandArguments &args);
int runBackup(const app::Workspace &workspace, const CommandArguments &args);
int runRestore(const app::Workspace &workspace, const CommandArguments &args);

} // namespace tilva::host
