#pragma once

#include "app/Workspace.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace tilva::host {

// A sub-command of the executable ("tilva sync", "tilva --demo-shop DIR"). It receives the
// workspace the host read and the arguments that follow its name, and answers the process
// exit code. It runs before any application object exists, so it creates the one it needs
// (QCoreApplication or QGuiApplication); the application's name, version and domain are
// already set.
using CommandFunction = int (*)(const app::Workspace &workspace, const QStringList &args);

struct Command
{
    const char *name;
    // What the command does, for the help; French.
    const char *summary;
    CommandFunction run;
};

// Every sub-command, in the order the help lists them.
std::span<const Command> commands();

// Runs the command named by the first argument with the others; nullopt when the first
// argument names no command. An exception from the command is reported on standard error
// and gives exit code 1.
std::optional<int> runCommand(const app::Workspace &workspace, const QStringList &args);

int runSync(const app::Workspace &workspace, const QStringList &args);
int runSyncToken(const app::Workspace &workspace, const QStringList &args);
int runDemoShop(const app::Workspace &workspace, const QStringList &args);
int runExport(const app::Workspace &workspace, const QStringList &args);
int runPrint(const app::Workspace &workspace, const QStringList &args);
int runBackup(const app::Workspace &workspace, const QStringList &args);
int runRestore(const app::Workspace &workspace, const QStringList &args);
int runHelp(const app::Workspace &workspace, const QStringList &args);
int runVersion(const app::Workspace &workspace, const QStringList &args);

} // namespace tilva::host
