#include "AccessGate.h"
#include "Options.h"
#include "SyncApi.h"
#include "SyncStore.h"
#include "TillTokens.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <string_view>
#include <thread>

using namespace tilva::syncserver;

namespace {

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

std::string hostForDisplay(const std::string &host)
{
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string dateOrDash(const std::optional<tilva::common::Instant> &instant)
{
    return instant ? tilva::common::toIso(*instant) : "-";
}

int runTokenCommand(const Options &options, SyncStore &store)
{
    switch (options.command) {
    case Options::Command::TokenAdd: {
        const auto token = newTillToken();
        const auto sha = tokenSha256(token);
        TokenInfo info;
        info.id = tokenIdOf(sha);
        info.businessId = options.business;
        info.label = options.label;
        info.createdAt = tilva::common::now();
        store.addToken(sha, info);
        // Shown once: the store keeps only its SHA-256.
        std::cout << token << std::endl;
        std::cerr << "Jeton " << info.id << " créé pour l'entreprise " << info.businessId
                  << " ; il ne sera plus affiché : réglez-le sur la caisse avec"
                     " « tilva sync-token JETON ».\n";
        return 0;
    }
    case Options::Command::TokenList:
        std::cout << "identifiant\tentreprise\tlibellé\tcréé\tdernier usage\n";
        for (const auto &token : store.tokens()) {
            std::cout << token.id << "\t" << token.businessId << "\t" << token.label << "\t"
                      << tilva::common::toIso(token.createdAt) << "\t"
                      << dateOrDash(token.lastUsedAt) << "\n";
        }
        return 0;
    case Options::Command::TokenRevoke:
        if (!store.revokeToken(options.tokenId)) {
            std::cerr << "Aucun jeton " << options.tokenId << " (voir token list)\n";
            return 1;
        }
        std::cerr << "Jeton " << options.tokenId << " révoqué\n";
        return 0;
    case Options::Command::Serve:
        break;
    }
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string program = argc > 0 ? argv[0] : "tilva-sync-server";
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "tilva-sync-server " << TILVA_SYNC_SERVER_VERSION << "\n";
        return 0;
    }
    std::string error;
    const auto options
        = parseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), error);
    if (!options) {
        std::cerr << error << "\n" << usage(program);
        return 2;
    }
    if (options->help) {
        std::cout << usage(program);
        return 0;
    }

    // The stop signals are taken by one thread with sigwait; every thread started from here
    // inherits the mask, so none of them is interrupted by a signal handler.
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string db = options->db;
    if (!options->dbGiven) {
        if (const char *env = std::getenv("TILVA_SYNC_DB"); env && *env) {
            db = env;
        }
    }

    try {
        StoreOptions storeOptions;
        storeOptions.poolSize = options->poolSize;
        storeOptions.timeout = options->dbTimeout;
        const auto store = openStore(db, storeOptions);
        if (options->command != Options::Command::Serve) {
            return runTokenCommand(*options, *store);
        }

        const bool loopback = isLoopbackHost(options->host);
        if (!loopback && !options->open && !store->hasTokens()) {
            std::cerr << "Refus de démarrer sur " << hostForDisplay(options->host)
                      << " : aucun jeton de caisse n'est enregistré, n'importe qui pourrait lire"
                         " et écrire les données. Créez-en un avec « token add --business"
                         " ENTREPRISE », ou passez --open pour accepter ce risque.\n";
            return 1;
        }
        if (!loopback && options->tlsCert.empty()) {
            std::cerr << "Attention : le serveur écoute hors de la boucle locale sans HTTPS ;"
                         " les jetons circulent en clair (voir --tls-cert et --tls-key)\n";
        }
        // A change is stamped when its push writes it and seen once the push commits, which
        // may take up to the database's time limit: a shorter overlap could let one slip by.
        if (options->pullOverlap < options->dbTimeout) {
            std::cerr << "Attention : --pull-overlap est plus court que --db-timeout ; un"
                         " changement enregistré pendant une longue requête pourrait manquer à"
                         " une caisse\n";
        }
        AccessGate gate(*store, loopback || options->open);

        std::unique_ptr<httplib::Server> server;
        if (!options->tlsCert.empty()) {
            auto tls = std::make_unique<httplib::SSLServer>(options->tlsCert.c_str(),
                                                            options->tlsKey.c_str());
            if (!tls->is_valid()) {
                std::cerr << "Certificat ou clé TLS illisible : " << options->tlsCert << ", "
                          << options->tlsKey << "\n";
                return 1;
            }
            server = std::move(tls);
        } else {
            server = std::make_unique<httplib::Server>();
        }
        server->set_keep_alive_timeout(2);
        ApiSettings settings;
        settings.maxBody = options->maxBody;
        settings.pullOverlap = options->pullOverlap;
        installSyncApi(*server, *store, gate, settings);

        int port = options->port;
        if (port == 0) {
            port = server->bind_to_any_port(options->host);
            if (port < 0) {
                port = 0;
            }
        } else if (!server->bind_to_port(options->host, port)) {
            port = 0;
        }
        if (port == 0) {
            std::cerr << "Impossible d'écouter sur " << hostForDisplay(options->host) << ":"
                      << options->port << "\n";
            return 1;
        }
        std::cout << "listening " << hostForDisplay(options->host) << ":" << port << std::endl;

        std::atomic<bool> listenReturned = false;
        std::thread stopper([&server, &signals, &listenReturned] {
            int received = 0;
            sigwait(&signals, &received);
            if (listenReturned) {
                return;
            }
            std::cerr << "Arrêt demandé (" << (received == SIGINT ? "SIGINT" : "SIGTERM") << ")\n";
            // stop() does nothing until the accept loop runs, so wait for it to start.
            while (!server->is_running() && !listenReturned) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            server->stop();
        });

        const bool listened = server->listen_after_bind();
        listenReturned = true;
        // Wake the stopper when the server ended on its own.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
        if (!listened) {
            std::cerr << "Le serveur s'est arrêté sur une erreur\n";
            return 1;
        }
        std::cerr << "Serveur arrêté\n";
        return 0;
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
