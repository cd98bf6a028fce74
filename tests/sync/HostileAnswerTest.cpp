// Answers a broken or hostile remote service can send, served from loopback to the real
// `tilva sync` program: none may crash it, hang it or store what our rules refuse.
#include "FixedAnswerServer.h"
#include "RunCommand.h"
#include "SyncServiceTestSupport.h"

#include <gmock/gmock.h>

using namespace tilva;
using namespace tilva::sync::test;
using tilva::testing::deepAnswer;
using tilva::testing::FixedAnswerServer;

namespace {

tilva::testing::CommandResult runTilvaSync(const Workstation &ws, const std::string &apiUrl)
{
    return tilva::testing::runCommand(
        TILVA_EXE, {"sync"}, {{"TILVA_DATA_DIR", ws.dir().string()}, {"TILVA_API_URL", apiUrl}});
}

// Whether the pull stored the deep answer's record of that kind.
bool storedDeepRecord(Workstation &ws, const std::string &kind)
{
    if (kind == "businesses") {
        return ws.businesses.get("bus_deep").has_value();
    }
    if (kind == "products") {
        return ws.products.findById("prod_deep").has_value();
    }
    if (kind == "sales") {
        return ws.sales.findById("sale_deep").has_value();
    }
    return ws.cashiers.findById("user-deep").has_value();
}

TEST(HostileAnswerTest, AnswersNestedPastTheLimitAreRefusedBeforeAnythingIsStored)
{
    const std::string refused = "Sync failed: Réponse du serveur refusée : données imbriquées "
                                "sur plus de 64 niveaux\n";
    struct Case
    {
        int depth;
        // Where the nesting sits: a member we do not read, or one the record's reading
        // reports in its failure message.
        const char *member;
    };
    const std::vector<Case> cases
        = {{64, "extra"}, {65, "extra"}, {1000000, "extra"}, {1000000, "updatedAt"}};
    FixedAnswerServer server;
    for (const char *kind : {"businesses", "products", "sales", "users"}) {
        for (const auto &[depth, member] : cases) {
            SCOPED_TRACE(std::string(kind) + "." + member + " at depth " + std::to_string(depth));
            Workstation ws("deep");
            server.setBody(deepAnswer(kind, depth, member));
            const auto result = runTilvaSync(ws, server.url());
            EXPECT_EQ(result.signal, 0);
            if (depth <= sync::ApiClient::kMaxAnswerDepth) {
                EXPECT_EQ(result.exitCode, 0) << result.err;
                EXPECT_EQ(result.out, "Sync completed. Pushed: 0, Pulled: 1\n");
                EXPECT_TRUE(storedDeepRecord(ws, kind));
                EXPECT_TRUE(ws.mark());
            } else {
                EXPECT_EQ(result.exitCode, 1);
                EXPECT_EQ(result.out, refused);
                EXPECT_THAT(result.err, ::testing::HasSubstr("Error during pullChanges"));
                EXPECT_FALSE(storedDeepRecord(ws, kind));
                EXPECT_FALSE(ws.mark());
            }
        }
    }
}

} // namespace
