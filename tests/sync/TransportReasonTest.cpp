#include "common/Json.h"
#include "sync/ApiError.h"
#include "sync/ApiTransportError.h"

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

TEST(TransportReason, TheServerIsNamedByItsHostAndPort)
{
    EXPECT_EQ(hostAndPort("http://localhost:3001"), "localhost:3001");
    EXPECT_EQ(hostAndPort("http://127.0.0.1:45123/api/sync?lastSyncTime=x"), "127.0.0.1:45123");
    EXPECT_EQ(hostAndPort("http://user:secret@example.test:8080/"), "example.test:8080");
    EXPECT_EQ(hostAndPort("localhost:3001"), "localhost:3001");
}

} // namespace
} // namespace tilva::sync
