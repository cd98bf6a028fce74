/*
 * Describes the sub-commands of the executable in one constant table and runs a chosen entry under
 * a common exit code policy. Each entry ties a name and a French help line to its function, its
 * options and its argument limits, so the host can read a command line from the table alone.
 * runCommand then takes the entry and the arguments read for it, prints the usage when they were
 * refused, and otherwise turns an escaped exception into a message and code 1.
 */
#include "host/Commands.h"

#include <array>
#include <cstdio>
#include <exception>

namespace tilva::host {

namespace {

// Kept at namespace scope because a Command holds only a span over its options, so the array must
// outlive the table. The size must match the entries: a larger one would leave options with a null
// name.
constexpr std::array<CommandOption, 4> kExportOptions{{
    {"from", "DATE"},
    {"to", "DATE"},
    {"format", "FORMAT"},
    {"business", "ID"},
}};

// "test" has no value name and is therefore a flag; the other three expect a value.
constexpr std::array<CommandOption, 4> kPrintOptions{{
    {"test"},
    {"printer", "URI"},
    {"width", "LARGEUR"},
    {"z", "N"},
}};

constexpr std::array<CommandOption, 1> kCashReportOptions{{
    {"format", "FORMAT"},
}};

} // namespace

std::span<const Command> commands()
{
    // Static, because the returned span points into this array after the function has returned.
    static constexpr std::array kCommands{
        Command{.name = "sync",
                .summary = "synchronise une fois avec le service distant, puis s'arrête",
                .run = &runSync,
                .usage = "usage: tilva sync\n"},
        Command{.name = "sync-token",
                .summary = "règle le jeton de synchronisation de cette caisse (--clear le retire)",
                .run = &runSyncToken,
                .minArguments = 1,
                .maxArguments = 1,
                .usage = "usage : tilva sync-token JETON | tilva sync-token --clear\n",
                .verbatim = true},
        Command{.name = "export",
                .summary = "products|sales|sale|report : écrit un document dans le dossier de "
                           "téléchargement (export --help)",
                .run = &runExport,
                .options = kExportOptions,
                .maxArguments = -1,
                .hasHelp = true},
        Command{.name = "print",
                .summary = "ID_VENTE | --test | --z N : imprime un reçu, la page de test ou un "
                           "rapport Z (print --help)",
                .run = &runPrint,
                .options = kPrintOptions,
                .maxArguments = -1,
                .hasHelp = true},
        Command{.name = "cash-report",
                .summary = "Z_NUMBER [--format pdf|text] : écrit un rapport Z de cette caisse "
                           "(cash-report --help)",
                .run = &runCashReport,
                .options = kCashReportOptions,
                .maxArguments = -1,
                .hasHelp = true},
        Command{.name = "backup",
                .summary = "copie la base maintenant, dans FICHIER ou le dossier des sauvegardes",
                .run = &runBackup,
                .maxArguments = 1,
                .usage = "usage: tilva backup [FICHIER]\n"},
        Command{.name = "restore",
                .summary = "remet une sauvegarde à la place de la base",
                .run = &runRestore,
                .minArguments = 1,
                .maxArguments = 1,
                .usage = "usage: tilva restore FICHIER\n"},
        Command{.name = "--demo-shop",
                .summary = "remplit DOSSIER d'une boutique de démonstration et affiche ses "
                           "identifiants",
                .run = &runDemoShop,
                .minArguments = 1,
                .maxArguments = 1,
                .usage = "usage: tilva --demo-shop DIR\n"},
    };
    return kCommands;
}

int runCommand(const app::Workspace &workspace, const Command &command,
               const CommandArguments &args)
{
    // Entries without a usage text, such as export, still run with args.error set and must check
    // it themselves, as runExport does.
    if (args.error && command.usage) {
        std::fputs(command.usage, stderr);
        return 2;
    }
    try {
        return command.run(workspace, args);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tilva %s: %s\n", command.name, e.what());
    } catch (...) {
        std::fprintf(stderr, "tilva %s: unexpected error\n", command.name);
    }
    // Reached only after one of the handlers above; a command that returns normally has already
    // passed on its own code.
    return 1;
}

} // namespace tilva::host
