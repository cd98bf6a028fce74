#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tilva::syncserver {

struct Options
{
    enum class Command { Serve, TokenAdd, TokenList, TokenRevoke };
    Command command = Command::Serve;

    std::string host = "127.0.0.1";
    int port = 3001; // 0: the system picks a free port
    std::string db = "tilva-sync.db";
    bool dbGiven = false; // --db was given; otherwise TILVA_SYNC_DB may name the store
    std::size_t maxBody = std::size_t{64} * 1024 * 1024;
    // At least dbTimeout and requestTimeout: a push stamps its records when it writes them, and
    // another till's pull may end before that push commits.
    std::chrono::milliseconds pullOverlap{std::chrono::seconds(60)};
    std::string tlsCert;
    std::string tlsKey;
    bool open = false;
    int poolSize = 8;
    std::chrono::milliseconds dbTimeout{8000};
    // A whole request, headers and body, arrives within this.
    std::chrono::milliseconds requestTimeout{30000};
    int maxConnections = 1024;
    int maxConnectionsPerAddress = 32;
    bool help = false;
    bool version = false;
    // Reads the options and stops there: what the service's unit runs first, so that a
    // configuration the server refuses makes its start fail.
    bool check = false;

    // token add / revoke
    std::string business;
    std::string label;
    std::string tokenId;
};

// Reads the command line (without the program name): the server's options, or
// "token add --business BUS [--label TEXT]", "token list", "token revoke ID" with --db.
// On a bad argument, answers nothing and sets `error` to a French message.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error);

// "900", "900s", "15m", "1h" or "500ms"; nullopt when not a duration.
std::optional<std::chrono::milliseconds> parseDuration(const std::string &text);

std::string usage(const std::string &program);

// The longest --pull-overlap taken: a longer one would send most of a day's changes again at
// every pull.
inline constexpr std::chrono::hours kMaxPullOverlap{24};

// The installed service's settings, which its unit reads (systemd's EnvironmentFile= form),
// and the store its unit names when they name none.
inline constexpr const char *kServiceSettings = "/etc/default/tilva-sync-server";
inline constexpr const char *kServiceStore = "/var/lib/tilva-sync-server/tilva-sync.db";

// The TILVA_SYNC_DB that a settings file sets, by its last uncommented assignment; none when
// the file sets none, sets it empty, or cannot be read.
std::optional<std::string> storeInSettings(const std::string &settingsFile);

// The store a command works on: --db, else `environment` (TILVA_SYNC_DB), else for the token
// commands on a machine where the service is installed (`settingsFile` exists) the store the
// service uses, else tilva-sync.db in the working folder. The token commands thus write where
// the running service reads, without the administrator repeating the service's settings.
std::string storeFor(const Options &options, const char *environment,
                     const std::string &settingsFile);

// The exact command that adds a till token to the store `db`, printed when the server refuses
// to start without one: the store's absolute path quoted for a shell, or its PostgreSQL
// address with any password hidden.
std::string tokenAddCommand(const std::string &program, const std::string &db);

// The file a --tls-key value names. Under systemd's LoadCredential=, a bare name (without "/")
// is a credential of the service, read from `credentialsDirectory` ($CREDENTIALS_DIRECTORY);
// any other value, or without that directory, is a path.
std::string credentialPath(const std::string &value, const char *credentialsDirectory);

} // namespace tilva::syncserver
