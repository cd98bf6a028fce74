/*
 * Runs the sync server, or one token command against the same store, and turns the outcome into an
 * exit code: 0 when done, 1 for a failure or refusal, 2 for options that do not parse. Options are
 * settled first, then the store is opened, and a token command ends there. Serving goes on to
 * build the access gate, the API, the worker pool and the HTTP front, each on top of the earlier
 * ones, and then blocks in the I/O loop until a signal stops it.
 */
#include "AccessGate.h"
#include "HttpFront.h"
#include "Options.h"
#include "StorePool.h"
#include "SyncApi.h"
#include "SyncStore.h"
#include "TillTokens.h"

#include <common/AppVersion.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

using namespace tilva::syncserver;

namespace {

// The store's requests waiting for a worker, per worker, before the server answers 503.
constexpr std::size_t kQueuedPerWorker = 8;

// An IPv6 address gets brackets so that its colons stay apart from the port's: "::1" with port
// 8080 is shown as "[::1]:8080".
std::string hostForDisplay(const std::string &host)
{
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string dateOrDash(const std::optional<tilva::common::Instant> &instant)
{
    return instant ? tilva::common::toIso(*instant) : "-";
}

// On a fresh install the service's folder exists only once the service has started: the first
// token may come before. A folder made here is private, as the service's own (UMask=0077);
// systemd takes it over at the service's first start.
void makeStoreFolder(const std::string &db)
{
    if (isPostgresUrl(db)) {
        return;
    }
    // Made absolute first, because a bare file name such as "store.db" has an empty parent path.
    const std::filesystem::path folder = std::filesystem::absolute(db).parent_path();
    std::vector<std::filesystem::path> missing;
    // Climbs from the deepest folder to the first that exists. With only /srv present,
    // /srv/a/b/store.db collects /srv/a/b, then /srv/a; the loop below goes backwards so that each
    // parent is made before its child.
    for (auto path = folder; !path.empty() && !std::filesystem::exists(path);
         path = path.parent_path()) {
        missing.push_back(path);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        std::error_code error;
        std::filesystem::create_directory(*it, error);
        if (!error) {
            // Only folders created by this loop or found just made get owner-only rights; those
            // that existed during the climb keep theirs. The same error variable carries a failure
            // of either call to the throw below.
            std::filesystem::permissions(*it, std::filesystem::perms::owner_all, error);
        }
        if (error) {
            throw std::runtime_error("Impossible de créer le dossier de la base : " + it->string());
        }
    }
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
        // Stored before it is printed: if this throws, no token is shown that the store does not
        // hold. The token alone goes to stdout and the explanations to stderr, so a script can
        // capture it.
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
    std::string error;
    // Skips the program name, and gives an empty list when argc is 0 instead of reading past the
    // end of argv.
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

    if (options->version) {
        std::cout << "tilva-sync-server " << tilva::common::kAppVersion << "\n";
        return 0;
    }
    // Answered before the store or the certificate is opened, so "valid" means only that the
    // options were parsed.
    if (options->check) {
        std::cout << "Options valides\n";
        return 0;
    }
    // A write to a connection the other side has closed then fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    const std::string db = storeFor(*options, std::getenv("TILVA_SYNC_DB"), kServiceSettings);

    try {
        const bool tokenCommand = options->command != Options::Command::Serve;
        if (tokenCommand) {
            makeStoreFolder(db);
        }
        StoreOptions storeOptions;
        storeOptions.poolSize = options->poolSize;
        storeOptions.timeout = options->dbTimeout;
        const auto store = openStore(db, storeOptions);
        if (tokenCommand) {
            return runTokenCommand(*options, *store);
        }

        const bool loopback = isLoopbackHost(options->host);
        // The store is asked only when neither a loopback host nor --open already settles the
        // matter. This happens once, at startup.
        if (!loopback && !options->open && !store->hasTokens()) {
            std::cerr << "Refus de démarrer sur " << hostForDisplay(options->host)
                      << " : aucun jeton de caisse n'est enregistré, n'importe qui pourrait lire"
                         " et écrire les données. Créez-en un avec « "
                      << tokenAddCommand(program, db)
                      << " », ou passez --open pour accepter ce risque.\n";
            return 1;
        }
        if (!loopback && options->tlsCert.empty()) {
            std::cerr << "Attention : le serveur écoute hors de la boucle locale sans HTTPS ;"
                         " les jetons circulent en clair (voir --tls-cert et --tls-key)\n";
        }
        // The flag is true in exactly the cases that skip the token check above, so the two
        // conditions must change together.
        AccessGate gate(*store, loopback || options->open);

        ApiSettings settings;
        settings.maxBody = options->maxBody;
        settings.pullOverlap = options->pullOverlap;
        SyncApi api(*store, gate, settings);

        // Declared before the front, which gets a bare pointer to it, so it is destroyed after the
        // front. The pointer stays null without a certificate.
        std::unique_ptr<boost::asio::ssl::context> tls;
        if (!options->tlsCert.empty()) {
            tls = std::make_unique<boost::asio::ssl::context>(
                boost::asio::ssl::context::tls_server);
            const auto key = credentialPath(options->tlsKey, std::getenv("CREDENTIALS_DIRECTORY"));
            // Has its own handler so that the message names both files; the outer one would print
            // only the library's text.
            try {
                restrictTls(*tls);
                tls->use_certificate_chain_file(options->tlsCert);
                tls->use_private_key_file(key, boost::asio::ssl::context::pem);
            } catch (const std::exception &e) {
                std::cerr << "Certificat ou clé TLS illisible : " << options->tlsCert << ", " << key
                          << " (" << e.what() << ")\n";
                return 1;
            }
        }

        FrontLimits limits;
        // The same bound as the one given to the API, so that both agree on the largest body.
        limits.maxBody = options->maxBody;
        limits.requestTimeout = options->requestTimeout;
        limits.maxConnections = options->maxConnections;
        limits.maxConnectionsPerAddress = options->maxConnectionsPerAddress;

        // The I/O context outlives the pool, whose jobs hand their results back to it.
        boost::asio::io_context io(1);
        // One worker per store connection allowed by poolSize. With 8 workers, 8 * 8 = 64 requests
        // may wait.
        const auto workers = static_cast<std::size_t>(options->poolSize);
        StorePool pool(workers, workers * kQueuedPerWorker);
        HttpFront front(io, api, pool, limits, tls.get());
        const int port = front.listen(options->host, options->port);
        if (port == 0) {
            std::cerr << "Impossible d'écouter sur " << hostForDisplay(options->host) << ":"
                      << options->port << "\n";
            return 1;
        }
        // Shows the port that listen returned, not the one requested, and flushes at once so that
        // a process reading the output sees the line without delay.
        std::cout << "listening " << hostForDisplay(options->host) << ":" << port << std::endl;

        boost::asio::signal_set signals(io, SIGINT, SIGTERM);
        // Runs inside io.run() on the main thread, not in the signal handler itself, so it may use
        // streams and stop the front. An error code means the wait was cancelled, with no signal
        // to act on.
        signals.async_wait([&](const boost::system::error_code &ec, int received) {
            if (ec) {
                return;
            }
            std::cerr << "Arrêt demandé (" << (received == SIGINT ? "SIGINT" : "SIGTERM") << ")\n";
            front.stop();
            io.stop();
        });
        io.run();
        // Called once the loop has returned, while the I/O context, the API and the front that
        // jobs may refer to still exist.
        pool.stop();
        std::cerr << "Serveur arrêté\n";
        return 0;
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
