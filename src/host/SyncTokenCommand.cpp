#include "host/Commands.h"

#include "storage/LocalStorage.h"
#include "sync/ApiClient.h"

#include <cstdio>
#include <exception>
#include <string>

namespace tilva::host {

namespace {

// A token is one printable word: anything else could not travel in a header.
bool isPlausibleToken(const std::string &token)
{
    if (token.empty() || token.size() > 512) {
        return false;
    }
    for (const char c : token) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f) {
            return false;
        }
    }
    return true;
}

} // namespace

// Sets or removes this till's token for the sync service; the token itself is never printed.
int runSyncToken(const app::Workspace &workspace, const CommandArguments &args)
{
    // The one argument is read as typed: "--clear", or a token that may begin with '-'.
    const QString &word = args.positional.front();
    if (word.isEmpty()) {
        std::fprintf(stderr, "usage : tilva sync-token JETON | tilva sync-token --clear\n");
        return 2;
    }
    try {
        storage::LocalStorage store = storage::LocalStorage::inFolder(workspace.dataDir);
        if (word == QStringLiteral("--clear")) {
            store.remove(storage::LocalStorage::Key::TillToken);
            std::printf("Jeton de synchronisation supprimé\n");
            return 0;
        }
        const std::string token = word.toStdString();
        if (!isPlausibleToken(token)) {
            std::fprintf(stderr, "Jeton invalide : un seul mot, sans espace ni accent\n");
            return 2;
        }
        store.set(storage::LocalStorage::Key::TillToken, token);
        std::printf("Jeton de synchronisation enregistré\n");
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Enregistrement du jeton impossible : %s\n", e.what());
        return 1;
    }
}

} // namespace tilva::host
