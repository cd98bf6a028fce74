#include "common/Json.h"
#include "sync/ApiError.h"
#include "sync/ApiTransportError.h"
#include "sync/ServerText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tilva::sync {
namespace {

using Kind = ApiTransportError::Kind;

// What the client raises for an answer that is not JSON.
std::exception_ptr parseFailure(const char *body)
{
    try {
        const Json parsed = Json::parse(body);
        static_cast<void>(parsed);
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

TEST(TransportReason, EachFailedExchangeReadsPlainlyInFrench)
{
    const std::string server = "http://localhost:3001";
    const struct
    {
        const char *name;
        std::exception_ptr failure;
        std::string reason;
    } cases[] = {
        {"refused connection",
         std::make_exception_ptr(ApiTransportError(
             Kind::Network, "Erreur réseau: Failed to connect to localhost port 3001 after 0 ms",
             7)),
         "serveur injoignable (localhost:3001)"},
        {"transfer broken after the answer began",
         std::make_exception_ptr(ApiTransportError(Kind::Network, "Recv failure", 56, true)),
         "réponse interrompue du serveur"},
        {"no answer in time",
         std::make_exception_ptr(ApiTransportError(Kind::Timeout, "Operation timed out")),
         "délai dépassé"},
        {"unauthorised", std::make_exception_ptr(ApiError("Unauthorized", 401)),
         "accès refusé par le serveur de synchronisation (401)"},
        {"forbidden", std::make_exception_ptr(ApiError("Forbidden", 403)),
         "accès refusé par le serveur de synchronisation (403)"},
        {"forbidden, and the service said why",
         std::make_exception_ptr(
             ApiError("accès refusé", 403, nullptr, "Ce jeton ne permet pas d'écrire p1")),
         "accès refusé par le serveur de synchronisation (403) : Ce jeton ne permet pas d'écrire "
         "p1"},
        {"body that is not JSON", parseFailure("<html>"), "réponse invalide du serveur"},
        // The server's own text, and our own rules, keep their words.
        {"server's error text", std::make_exception_ptr(ApiError("Serveur indisponible", 500)), ""},
        {"a rule of ours",
         std::make_exception_ptr(std::runtime_error("Le prix ne peut pas être négatif")), ""},
        {"nothing", std::exception_ptr(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plainReason(c.failure, server), c.reason);
    }
}

TEST(TransportReason, TheServicesOwnWordsAreShownCleanAndShort)
{
    const std::string accents(kMaxServerTextLength - 1, 'a');
    const struct
    {
        const char *name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain French", "Jeton de caisse manquant ou invalide",
         "Jeton de caisse manquant ou invalide"},
        {"terminal escapes and a bell", "\x1b[2J\x1b]0;titre\x07Jeton\x1b[0m refusé",
         "[2J ]0;titre Jeton [0m refusé"},
        {"lines, tabs and a NUL", std::string("ligne 1\r\n\tligne\0 2", 18), "ligne 1 ligne 2"},
        {"C1 controls and DEL",
         "a\xC2\x85"
         "b\xC2\x9B\x7F c\xC2\xA0"
         "d",
         "a b c\xC2\xA0"
         "d"},
        {"invalid UTF-8", "caf\xE9 \xFF", "caf\xEF\xBF\xBD \xEF\xBF\xBD"},
        {"blank or controls only", " \x01\n\x1b ", ""},
        {"exactly the limit", std::string(kMaxServerTextLength, 'x'),
         std::string(kMaxServerTextLength, 'x')},
        // Cut by characters, never inside one.
        {"over the limit", accents + "éé", accents + "é…"},
        {"white space at the cut", accents + "    é", accents + "…"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readableServerText(c.text), c.shown);
    }
}

TEST(TransportReason, TheServerIsNamedByItsHostAndPort)
{
    EXPECT_EQ(hostAndPort("http://localhost:3001"), "localhost:3001");
    EXPECT_EQ(hostAndPort("http://127.0.0.1:45123/api/sync?lastSyncTime=x"), "127.0.0.1:45123");
    EXPECT_EQ(hostAndPort("http://user:secret@example.test:8080/"), "example.test:8080");
    EXPECT_EQ(hostAndPort("localhost:3001"), "localhost:3001");
}

} // namespace
} // namespace tilva::sync
