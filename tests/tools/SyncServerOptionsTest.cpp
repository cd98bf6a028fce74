#include "Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tilva::syncserver::Options;
using tilva::syncserver::parseDuration;
using tilva::syncserver::parseOptions;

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
        {{"--request-timeout", "2m", "--max-connections", "10", "--max-connections-per-ip", "2"},
         true,
         ""},
        {{"--max-connections", "0"}, false, "connexions"},
        {{"--max-connections-per-ip", "beaucoup"}, false, "connexions"},
        {{"--version"}, true, ""},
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

} // namespace
