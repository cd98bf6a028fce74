#include "Options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tilva::syncserver::Options;
using tilva::syncserver::parseDuration;
using tilva::syncserver::parseOptions;

namespace fs = std::filesystem;

// The packaging of the server, as installed: its settings file and its unit.
const fs::path kPackaging = fs::path(TILVA_PACKAGING_DIR) / "sync-server";

// A private folder that goes with the test.
class Folder
{
public:
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "tilva-options-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~Folder() { fs::remove_all(path_); }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    // Writes a file of the folder and answers its path.
    fs::path write(const std::string &name, const std::string &text) const
    {
        std::ofstream(path_ / name) << text;
        return path_ / name;
    }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

TEST(SyncServerOptionsTest, DurationsTakeAUnitOrSeconds)
{
    using std::chrono::milliseconds;
    struct Case
    {
        const char *text;
        std::optional<milliseconds> expected;
    };
    const Case cases[] = {
        {"900", milliseconds(900000)},
        {"900s", milliseconds(900000)},
        {"15m", milliseconds(900000)},
        {"1h", milliseconds(3600000)},
        {"500ms", milliseconds(500)},
        {"0", milliseconds(0)},
        {"", std::nullopt},
        {"m", std::nullopt},
        {"-5s", std::nullopt},
        {"5 s", std::nullopt},
        {"1.5s", std::nullopt},
        {"99999999999999999999h", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDuration(c.text), c.expected);
    }
}

TEST(SyncServerOptionsTest, CommandLinesAreReadOrRefusedInFrench)
{
    struct Case
    {
        std::vector<std::string> args;
        bool accepted;
        std::string errorPart; // part of the message when refused
    };
    const Case cases[] = {
        {{"--db", "postgresql://tilva@db/tilva", "--pull-overlap", "10m", "--open"}, true, ""},
        {{"--tls-cert", "cert.pem", "--tls-key", "key.pem"}, true, ""},
        {{"--tls-cert", "cert.pem"}, false, "--tls-key"},
        {{"--pull-overlap", "bientôt"}, false, "Durée invalide"},
        {{"--db-timeout", "0"}, false, "Durée invalide"},
        {{"--pool-size", "0"}, false, "connexions"},
        {{"--business", "bus_1"}, false, "Option inconnue"},
        {{"token", "add", "--business", "bus_1", "--label", "Caisse 2"}, true, ""},
        {{"token", "add", "--label", "Caisse 2"}, false, "Entreprise manquante"},
        {{"token", "add", "--business", "bus_1", "--open"}, false, "Option inconnue"},
        {{"token", "revoke"}, false, "Jeton manquant"},
        {{"token", "revoke", "tok_0123456789ab", "--db", "x.db"}, true, ""},
        {{"token"}, false, "Sous-commande manquante"},
        {{"token", "delete"}, false, "Sous-commande inconnue"},
        {{"--pull-overlap", "24h"}, true, ""},
        {{"--pull-overlap", "1441m"}, false, "au plus 24h"},
        {{"--request-timeout", "0"}, false, "Durée invalide"},
        {{"--request-timeout", "2m", "--pull-overlap", "2m", "--max-connections", "10",
          "--max-connections-per-ip", "2"},
         true,
         ""},
        // A push's records may be seen up to a request's or the database's time limit after
        // they were stamped: an overlap shorter than either is refused, for --check too.
        {{"--pull-overlap", "5s"},
         false,
         "Durée trop courte pour --pull-overlap : 5s (au moins --db-timeout, 8s, et"
         " --request-timeout, 30s)"},
        {{"--check", "--pull-overlap", "20s"}, false, "Durée trop courte pour --pull-overlap"},
        {{"--pull-overlap", "1500ms", "--db-timeout", "2s", "--request-timeout", "1s"},
         false,
         "1500ms (au moins --db-timeout, 2s, et --request-timeout, 1s)"},
        {{"--pull-overlap", "20s", "--request-timeout", "20s"}, true, ""},
        {{"--request-timeout", "61s"}, false, "Durée trop courte pour --pull-overlap"},
        {{"token", "list", "--db", "x.db"}, true, ""},
        {{"--max-connections", "0"}, false, "connexions"},
        {{"--max-connections-per-ip", "beaucoup"}, false, "connexions"},
        {{"--version"}, true, ""},
        {{"--check", "--host", "0.0.0.0", "--port", "8443"}, true, ""},
        {{"--check", "--port", "quatre"}, false, "Port"},
        {{"--check=oui"}, false, "Option inconnue"},
    };
    for (const auto &c : cases) {
        std::string joined;
        for (const auto &arg : c.args) {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        std::string error;
        const auto options = parseOptions(c.args, error);
        EXPECT_EQ(options.has_value(), c.accepted) << error;
        if (!c.accepted) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }

    std::string error;
    const auto add
        = parseOptions({"token", "add", "--business", "bus_1", "--label=Caisse 2"}, error);
    ASSERT_TRUE(add);
    EXPECT_EQ(add->command, Options::Command::TokenAdd);
    EXPECT_EQ(add->business, "bus_1");
    EXPECT_EQ(add->label, "Caisse 2");
    const auto serve = parseOptions({"--pull-overlap", "2m", "--db", "x.db"}, error);
    ASSERT_TRUE(serve);
    EXPECT_EQ(serve->pullOverlap, std::chrono::minutes(2));
    EXPECT_TRUE(serve->dbGiven);
    EXPECT_FALSE(parseOptions({}, error)->dbGiven);
    EXPECT_EQ(parseOptions({}, error)->pullOverlap, std::chrono::seconds(60));
}

TEST(SyncServerOptionsTest, TlsKeyMayNameAServiceCredential)
{
    using tilva::syncserver::credentialPath;
    struct Case
    {
        const char *value;
        const char *directory;
        const char *expected;
    };
    const Case cases[] = {
        {"tls-key", "/run/credentials/tilva-sync-server.service",
         "/run/credentials/tilva-sync-server.service/tls-key"},
        {"/etc/ssl/private/tilva.pem", "/run/credentials/x", "/etc/ssl/private/tilva.pem"},
        {"./tls-key", "/run/credentials/x", "./tls-key"},
        {"tls-key", nullptr, "tls-key"},
        {"tls-key", "", "tls-key"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(credentialPath(c.value, c.directory), c.expected);
    }
    std::string error;
    const auto defaults = parseOptions({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->requestTimeout, std::chrono::seconds(30));
    EXPECT_EQ(defaults->maxConnections, 1024);
    EXPECT_EQ(defaults->maxConnectionsPerAddress, 32);
}

TEST(SyncServerOptionsTest, TheServicesSettingsNameItsStoreAsSystemdReadsThem)
{
    using tilva::syncserver::storeInSettings;
    const Folder folder;
    struct Case
    {
        const char *name;
        std::string text;
        std::optional<std::string> store;
    };
    const Case cases[] = {
        {"a path", "TILVA_SYNC_DB=/srv/tilva/sync.db\n", "/srv/tilva/sync.db"},
        {"in double quotes, among other settings",
         "# Réglages\nTILVA_SYNC_SERVER_ARGS=\"--host 0.0.0.0\"\nTILVA_SYNC_DB=\"postgresql://"
         "tilva@db/tilva\"\n",
         "postgresql://tilva@db/tilva"},
        {"in single quotes, indented", "   TILVA_SYNC_DB='/srv/a b.db'  \r\n", "/srv/a b.db"},
        {"the last assignment wins", "TILVA_SYNC_DB=/a.db\nTILVA_SYNC_DB=/b.db\n", "/b.db"},
        {"commented out", "#TILVA_SYNC_DB=/a.db\n; TILVA_SYNC_DB=/b.db\n", std::nullopt},
        {"set empty", "TILVA_SYNC_DB=\n", std::nullopt},
        {"another name", "TILVA_SYNC_DBX=/a.db\nOLD_TILVA_SYNC_DB=/b.db\n", std::nullopt},
        {"no end of line", "TILVA_SYNC_DB=/a.db", "/a.db"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storeInSettings(folder.write("default", c.text).string()), c.store);
    }
    EXPECT_EQ(storeInSettings((folder.path() / "absent").string()), std::nullopt);
    // The shipped file sets nothing: the unit's own store holds.
    EXPECT_EQ(storeInSettings((kPackaging / "default").string()), std::nullopt);
    std::ifstream unit(kPackaging / "tilva-sync-server.service");
    std::stringstream text;
    text << unit.rdbuf();
    EXPECT_NE(text.str().find(std::string("\nEnvironment=TILVA_SYNC_DB=")
                              + tilva::syncserver::kServiceStore + "\n"),
              std::string::npos)
        << "the token commands must default to the store the unit names";
}

TEST(SyncServerOptionsTest, TokenCommandsWorkOnTheInstalledServicesStore)
{
    using tilva::syncserver::kServiceStore;
    using tilva::syncserver::storeFor;
    const Folder folder;
    const std::string commented = folder.write("commented", "#TILVA_SYNC_DB=/a.db\n").string();
    const std::string naming = folder.write("naming", "TILVA_SYNC_DB=/srv/sync.db\n").string();
    const std::string absent = (folder.path() / "absent").string();
    struct Case
    {
        const char *name;
        std::vector<std::string> args;
        const char *environment;
        std::string settings;
        std::string store;
    };
    const Case cases[] = {
        {"no service installed", {"token", "list"}, nullptr, absent, "tilva-sync.db"},
        {"the unit's store",
         {"token", "add", "--business", "bus_1"},
         nullptr,
         commented,
         kServiceStore},
        {"the store the settings name",
         {"token", "revoke", "tok_1"},
         nullptr,
         naming,
         "/srv/sync.db"},
        {"the environment first", {"token", "list"}, "/env.db", naming, "/env.db"},
        {"an empty environment", {"token", "list"}, "", naming, "/srv/sync.db"},
        {"--db above all", {"token", "list", "--db", "mine.db"}, "/env.db", naming, "mine.db"},
        // The service gets its store from its unit; a server started by hand keeps its own.
        {"serving", {}, nullptr, naming, "tilva-sync.db"},
        {"serving from the environment", {"--port", "0"}, "/env.db", naming, "/env.db"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto options = parseOptions(c.args, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(storeFor(*options, c.environment, c.settings), c.store);
    }
}

TEST(SyncServerOptionsTest, TheRefusalToStartGivesTheCommandToRun)
{
    using tilva::syncserver::tokenAddCommand;
    const std::string program = "/usr/bin/tilva-sync-server";
    const std::string prefix = program + " token add --business ENTREPRISE --db ";
    struct Case
    {
        const char *name;
        std::string db;
        std::string store;
    };
    const Case cases[] = {
        {"the service's store", tilva::syncserver::kServiceStore, tilva::syncserver::kServiceStore},
        {"a relative path", "donnees/../sync.db", (fs::current_path() / "sync.db").string()},
        {"a path a shell would split", "/srv/Ma boutique/l'base.db",
         "'/srv/Ma boutique/l'\\''base.db'"},
        {"a PostgreSQL address", "postgresql://tilva@db.local:5432/tilva",
         "postgresql://tilva@db.local:5432/tilva"},
        {"its password hidden", "postgresql://tilva:secret@db.local/tilva",
         "postgresql://tilva:MOT_DE_PASSE@db.local/tilva"},
        {"a password parameter hidden",
         "postgres://db/tilva?user=t&password=secret&sslmode=require",
         "'postgres://db/tilva?user=t&password=MOT_DE_PASSE&sslmode=require'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokenAddCommand(program, c.db), prefix + c.store);
    }
}

} // namespace
