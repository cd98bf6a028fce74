#include "host/Commands.h"

#include "storage/Backup.h"

#include <cstdio>
#include <filesystem>

namespace tilva::host {

namespace {

namespace backup = storage::backup;

std::filesystem::path argumentPath(const QString &arg)
{
    return std::filesystem::path(arg.toLocal8Bit().toStdString());
}

} // namespace

// One backup now: into FILE when given (a USB stick, say), otherwise into the data folder's
// backups, which then keeps its newest copies. The path written goes to standard output.
int runBackup(const app::Workspace &workspace, const CommandArguments &arguments)
{
    const QStringList &args = arguments.positional;
    const std::filesystem::path &dataDir = workspace.dataDir;
    try {
        std::filesystem::path written;
        if (args.isEmpty()) {
            written = backup::backupDataFolder(dataDir);
        } else {
            written = argumentPath(args.front());
            backup::copyDatabase(dataDir / "tilva.db", written);
        }
        std::printf("%s\n", written.string().c_str());
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tilva: %s\n", error.what());
        return 1;
    }
}

// Puts a backup in place of the data folder's database, keeping the one it replaces.
int runRestore(const app::Workspace &workspace, const CommandArguments &arguments)
{
    try {
        const auto kept
            = backup::restore(workspace.dataDir, argumentPath(arguments.positional.front()));
        std::printf("Sauvegarde restaurée.\n");
        if (kept)
            std::printf("Ancienne base conservée : %s\n", kept->string().c_str());
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tilva: %s\n", error.what());
        return 1;
    }
}

} // namespace tilva::host
