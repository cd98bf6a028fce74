#include "host/Commands.h"

#include "common/Identity.h"
#include "host/CommandLine.h"

#include <array>
#include <cstdio>
#include <exception>

namespace tilva::host {

std::span<const Command> commands()
{
    static constexpr std::array kCommands{
        Command{"sync", "synchronise une fois avec le service distant, puis s'arrête", &runSync},
        Command{"sync-token",
                "règle le jeton de synchronisation de cette caisse (--clear le retire)",
                &runSyncToken},
        Command{"export",
                "products|sales|sale|report : écrit un document dans le dossier de "
                "téléchargement (export --help)",
                &runExport},
        Command{"print", "ID_VENTE | --test : imprime un reçu ou la page de test (print --help)",
                &runPrint},
        Command{"backup", "copie la base maintenant, dans FICHIER ou le dossier des sauvegardes",
                &runBackup},
        Command{"restore", "remet une sauvegarde à la place de la base", &runRestore},
        Command{"--demo-shop",
                "remplit DOSSIER d'une boutique de démonstration et affiche ses "
                "identifiants",
                &runDemoShop},
        Command{"--help", "affiche cette aide", &runHelp},
        Command{"--version", "affiche la version", &runVersion},
    };
    return kCommands;
}

std::optional<int> runCommand(const app::Workspace &workspace, const QStringList &args)
{
    if (args.isEmpty()) {
        return std::nullopt;
    }
    for (const Command &command : commands()) {
        if (args.first() != QLatin1String(command.name)) {
            continue;
        }
        try {
            return command.run(workspace, args.mid(1));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "tilva %s: %s\n", command.name, e.what());
        } catch (...) {
            std::fprintf(stderr, "tilva %s: unexpected error\n", command.name);
        }
        return 1;
    }
    return std::nullopt;
}

int runHelp(const app::Workspace &, const QStringList &)
{
    std::fputs(qPrintable(helpText()), stdout);
    return 0;
}

int runVersion(const app::Workspace &, const QStringList &)
{
    std::printf("%s\n", common::kAppVersion);
    return 0;
}

} // namespace tilva::host
