// The till's side of the sync service's access rules: its token from the local key-value store,
// an https:// service verified against a private authority, and refusals reported in French
// without any local change.
#include "SyncServerProcess.h"
#include "SyncServiceTestSupport.h"
#include "TestCertificate.h"

#include "common/Uuid.h"
#include "storage/LocalStorage.h"
#include "sync/SyncRecordForms.h"

#include <httplib.h>

#include <gmock/gmock.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using namespace tilva;
using namespace tilva::sync::test;

// The business scopes, and each shop's own details under an id of the tills' form.
constexpr const char *kShopA = "bus_1735718400000";
constexpr const char *kShopB = "bus_1735804800000";
const std::string kDetailsA = common::uuidV4();
const std::string kDetailsB = common::uuidV4();

// Runs a shell command and returns its output, with stderr folded in so that a failing assertion
// can show the error text. The pipe is read to its end before pclose(), which waits for the child:
// a child blocked on a full pipe would never exit. `status` receives the exit code, or -1 when the
// command could not be started or was killed by a signal.
std::string run(const std::string &command, int &status)
{
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    std::array<char, 512> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe)) {
        out += buffer.data();
    }
    const int raw = pipe ? pclose(pipe) : -1;
    // A raw value of -1 has its low seven bits set, so WIFEXITED is false for it and a failed
    // popen() ends as -1 too.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

class TillAccessTest : public ::testing::Test
{
protected:
    TillAccessTest()
        : serverDir_("server")
        , certificate_(tilva::testing::makeTestCertificate(serverDir_.dir()))
        , server_(
              TILVA_SYNC_SERVER_EXE, (serverDir_.dir() / "remote.db").string(),
              {"--tls-cert", certificate_.cert.string(), "--tls-key", certificate_.key.string()})
    {
        std::signal(SIGPIPE, SIG_IGN);
    }

    // The server over https, verified with its own authority.
    sync::ApiClient::Endpoint endpoint() const
    {
        return {server_.url(), certificate_.cert.string(), {}};
    }

    // A token made by the server's command line: its first line of output.
    std::string addToken(const std::string &business)
    {
        int status = -1;
        // The token goes into the database file that the running server was started with, so no
        // restart comes between adding a token and using it.
        auto out = run(std::string(TILVA_SYNC_SERVER_EXE) + " token add --business " + business
                           + " --db '" + (serverDir_.dir() / "remote.db").string() + "'",
                       status);
        EXPECT_EQ(status, 0) << out;
        // With no newline in the output, find() gives npos and substr() returns the whole text.
        return out.substr(0, out.find('\n'));
    }

    // Sets the till's token as the shop owner does, with "tilva sync-token".
    int setTokenOnTill(const Workstation &till, const std::string &argument)
    {
        int status = -1;
        // TILVA_DATA_DIR is set for this one command only, which picks the till without touching
        // the test's own environment. The single quotes keep an argument such as "deux mots" in
        // one piece, so an argument must not contain a single quote itself.
        const auto out = run("TILVA_DATA_DIR='" + till.dir().string() + "' " + TILVA_EXE
                                 + " sync-token '" + argument + "'",
                             status);
        // "--clear" is a flag, not a secret, and may appear in the output. The search then uses a
        // control character that ordinary text does not contain, so the check passes.
        EXPECT_EQ(out.find(argument == "--clear" ? "\x01" : argument), std::string::npos)
            << "the token is never printed: " << out;
        return status;
    }

    static std::optional<std::string> storedToken(const Workstation &till)
    {
        // Opens the file anew on each call, since the token was written by another process. The
        // result is empty when no token is stored.
        return storage::LocalStorage(till.dir() / "local-storage.json")
            .getItem(sync::ApiClient::kSyncTokenKey);
    }

    // Declaration order matters: the directory must exist before the certificate is written into
    // it, and the certificate before the server is started with its paths. Destruction runs the
    // other way, so the server goes first and its directory last.
    Workstation serverDir_;
    tilva::testing::TestCertificate certificate_;
    tilva::testing::SyncServerProcess server_;
};

TEST_F(TillAccessTest, ATillSyncsItsOwnBusinessOverHttpsWithItsToken)
{
    const auto tokenA = addToken(kShopA);
    const auto tokenB = addToken(kShopB);

    const auto adminB = user("admin-b", "binta", kShopB, "admin");
    Workstation b("till-b", endpoint());
    b.businesses.save(business(kDetailsB, "Boutique Binta", "admin-b"));
    b.products.save(product("prod_b", "Mil", kShopB));
    // A session is only ever written for an account the till holds.
    b.cashiers.upsert(adminB);
    b.login(adminB);
    ASSERT_EQ(setTokenOnTill(b, tokenB), 0);
    const auto ofB = b.service.sync();
    ASSERT_TRUE(ofB.success) << ofB.message;

    const auto adminA = user("admin-a", "awa", kShopA, "admin");
    Workstation a("till-a", endpoint());
    a.businesses.save(business(kDetailsA, "Boutique Awa", "admin-a"));
    a.products.save(product("prod_a", "Riz", kShopA));
    a.cashiers.upsert(adminA);
    a.login(adminA);

    // Without a token the server, which now holds tokens, refuses; nothing changes here.
    // The French reason, then the server's own.
    const auto refused = a.service.sync();
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, "Sync failed: accès refusé par le serveur de synchronisation (401) "
                               ": Jeton de caisse manquant ou invalide");
    EXPECT_FALSE(a.mark());
    try {
        sync::ApiClient(endpoint(), a.store()).get("/api/sync");
        ADD_FAILURE() << "a pull without a token was answered";
    } catch (const sync::ApiError &error) {
        EXPECT_EQ(error.statusCode(), 401);
        EXPECT_STREQ(error.what(), "accès refusé par le serveur de synchronisation");
    }

    ASSERT_EQ(setTokenOnTill(a, tokenA), 0);
    EXPECT_EQ(storedToken(a), tokenA);
    const auto ofA = a.service.sync();
    ASSERT_TRUE(ofA.success) << ofA.message;
    // Its own records only: B's shop never reaches this till.
    EXPECT_TRUE(a.products.findById("prod_a"));
    EXPECT_FALSE(a.products.findById("prod_b"));
    EXPECT_FALSE(a.businesses.get(kDetailsB));

    // The session's own token, when it has one, wins over the till's.
    Json session = Json::parse(*storage::LocalStorage(a.dir() / "local-storage.json")
                                    .getItem(sync::SyncService::SESSION_KEY));
    session["token"] = "jeton-de-session-inconnu";
    storage::LocalStorage(a.dir() / "local-storage.json")
        .setItem(sync::SyncService::SESSION_KEY, session.dump());
    const auto mark = a.mark();
    const auto withSessionToken = a.service.sync();
    EXPECT_FALSE(withSessionToken.success);
    EXPECT_EQ(a.mark(), mark);
    a.login(adminA);

    // B's token on A's till: its push of A's records is refused whole, and it changes nothing.
    ASSERT_EQ(setTokenOnTill(a, tokenB), 0);
    passMillisecond();
    a.products.save(product("prod_a2", "Sucre", kShopA));
    const auto crossed = a.service.sync();
    EXPECT_FALSE(crossed.success);
    EXPECT_THAT(crossed.message,
                ::testing::StartsWith("Sync failed: accès refusé par le serveur de "
                                      "synchronisation (403) : Ce jeton ne permet pas d'écrire "
                                      "l'enregistrement "));
    EXPECT_EQ(a.mark(), mark);
    EXPECT_FALSE(a.products.findById("prod_b"));
    ASSERT_TRUE(b.service.sync().success);
    EXPECT_FALSE(b.products.findById("prod_a2"));

    ASSERT_EQ(setTokenOnTill(a, "--clear"), 0);
    EXPECT_FALSE(storedToken(a));
}

// A shop made by "tilva --demo-shop" and synced by "tilva sync" with a token of its business, as
// a shop owner sets it up: its details, which name their owner and not their business, go
// through and reach the shop's other tills, and no other shop's token may write them.
TEST_F(TillAccessTest, AShopMadeByTheDemoCommandSyncsWithItsToken)
{
    Workstation shop("demo-shop", endpoint());
    int status = -1;
    const auto made
        = run(std::string(TILVA_EXE) + " --demo-shop '" + shop.dir().string() + "'", status);
    ASSERT_EQ(status, 0) << made;
    const auto details = shop.businesses.findChanges(common::fromMillis(0));
    ASSERT_EQ(details.size(), 1u);
    const auto admin = shop.cashiers.findById(details[0].userId.value());
    ASSERT_TRUE(admin);
    const std::string scope = admin->businessId.value();
    ASSERT_EQ(scope.rfind("bus_", 0), 0u) << scope;

    const auto tillSync = [this](const Workstation &till, int &exit) {
        return run("TILVA_DATA_DIR='" + till.dir().string() + "' TILVA_API_URL='" + server_.url()
                       + "' TILVA_API_CA='" + certificate_.cert.string() + "' " + TILVA_EXE
                       + " sync",
                   exit);
    };
    ASSERT_EQ(setTokenOnTill(shop, addToken(scope)), 0);
    // Nobody has logged in yet: the push holds the shop's details alone, and the run moves the
    // mark.
    auto out = tillSync(shop, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Pushed: 1,"), std::string::npos) << out;
    ASSERT_TRUE(shop.mark());
    // Once the administrator has logged in, the rest of the shop, which this till never sent,
    // goes out all the same; then nothing goes out again.
    shop.login(*admin);
    const int wholeShop
        = sync::SyncService::countOf(shop.service.changesSince(common::fromMillis(0)));
    ASSERT_GT(wholeShop, 1);
    EXPECT_TRUE(shop.service.hasPendingChanges());
    out = tillSync(shop, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Pushed: " + std::to_string(wholeShop - 1) + ","), std::string::npos) << out;
    EXPECT_FALSE(shop.service.hasPendingChanges());
    out = tillSync(shop, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Pushed: 0,"), std::string::npos) << out;
    // The details changed in the settings go alone, their owner known to the server by now.
    passMillisecond();
    auto edited = details[0];
    edited.phone = std::string("+225 01 02 03 04 05");
    shop.businesses.update(edited);
    out = tillSync(shop, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Pushed: 1,"), std::string::npos) << out;

    // A second till of the shop receives the details with a token of its own.
    Workstation second("second-till", endpoint());
    ASSERT_EQ(setTokenOnTill(second, addToken(scope)), 0);
    out = tillSync(second, status);
    EXPECT_EQ(status, 0) << out;
    const auto received = second.businesses.get(details[0].id);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->phone, edited.phone);
    // Every sale the first till made before its first login reached the server.
    EXPECT_EQ(second.sales.findChanges(common::fromMillis(0), scope).size(),
              shop.sales.findChanges(common::fromMillis(0), scope).size());

    // Another shop's token cannot rewrite them: refused whole, naming the record.
    httplib::Client cli(server_.url());
    cli.set_ca_cert_path(certificate_.cert.c_str());
    cli.enable_server_certificate_verification(true);
    auto altered = details[0];
    altered.name = std::string("Boutique usurpée");
    altered.updatedAt = common::now();
    const Json body = {{"changes", {{"businesses", Json::array({sync::businessToWire(altered)})}}}};
    const auto refused = cli.Post("/api/sync", {{"Authorization", "Bearer " + addToken(kShopB)}},
                                  body.dump(), "application/json");
    ASSERT_TRUE(refused) << httplib::to_string(refused.error());
    EXPECT_EQ(refused->status, 403);
    EXPECT_NE(Json::parse(refused->body).value("error", "").find(details[0].id), std::string::npos)
        << refused->body;
    ASSERT_EQ(tillSync(second, status).find("Sync completed"), 0u);
    EXPECT_EQ(second.businesses.get(details[0].id)->name, details[0].name);
    EXPECT_EQ(second.businesses.get(details[0].id)->phone, edited.phone);

    // The same through "tilva sync" on the shop's till: it says why, in the server's words.
    ASSERT_EQ(setTokenOnTill(shop, addToken(kShopB)), 0);
    passMillisecond();
    edited.phone = std::string("+225 07 08 09 10 11");
    shop.businesses.update(edited);
    out = tillSync(shop, status);
    EXPECT_EQ(status, 1) << out;
    // The log's lines come first, on the error stream; the user's line is the last.
    EXPECT_THAT(out, ::testing::EndsWith("\nSync failed: accès refusé par le serveur de "
                                         "synchronisation (403) : Ce jeton ne permet pas "
                                         "d'écrire l'enregistrement "
                                         + details[0].id
                                         + " (\"businesses\") : il appartient à une autre "
                                           "entreprise\n"));
}

TEST_F(TillAccessTest, ACertificateTheTillDoesNotTrustIsRefused)
{
    const auto adminA = user("admin-a", "awa", kShopA, "admin");
    struct Case
    {
        const char *name;
        std::optional<fs::path> ca;
    };
    const auto other = tilva::testing::makeTestCertificate(serverDir_.dir(), "other");
    const Case cases[] = {
        {"the system's authorities only", std::nullopt},
        {"another private authority", other.cert},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Workstation a("till-a", {server_.url(), c.ca ? c.ca->string() : std::string(), {}});
        a.businesses.save(business(kDetailsA, "Boutique Awa", "admin-a"));
        a.cashiers.upsert(adminA);
        a.login(adminA);
        const auto result = a.service.sync();
        EXPECT_FALSE(result.success);
        EXPECT_FALSE(a.mark());
    }
    // Nothing reached the server.
    const Workstation trusting("till-c", endpoint());
    EXPECT_EQ(sync::ApiClient(endpoint(), trusting.store()).get("/api/sync")["businesses"],
              Json::array());
}

// A shop's first token: the server that refuses to face the network without any token prints
// the command to run, and that command, run as printed, makes a token in the very store the
// server reads.
TEST_F(TillAccessTest, TheRefusalToStartPrintsTheCommandThatMakesTheFirstToken)
{
    // The service's folder, with a name a shell would split.
    const fs::path folder = serverDir_.dir() / "l'état du service";
    fs::create_directory(folder);
    const fs::path db = folder / "tilva-sync.db";
    int status = -1;
    // An address of no interface here: the refusal comes before any listening.
    const auto refused = run(std::string(TILVA_SYNC_SERVER_EXE)
                                 + " --host 192.0.2.1 --port 0 --db \"" + db.string() + "\"",
                             status);
    EXPECT_EQ(status, 1) << refused;
    const std::string opening = "« ";
    const auto open = refused.find(opening);
    const auto close = refused.find(" »", open);
    ASSERT_NE(close, std::string::npos) << refused;
    std::string command = refused.substr(open + opening.size(), close - open - opening.size());
    ASSERT_EQ(command.rfind(TILVA_SYNC_SERVER_EXE, 0), 0u) << command;
    const auto business = command.find("ENTREPRISE");
    ASSERT_NE(business, std::string::npos) << command;
    command.replace(business, std::string("ENTREPRISE").size(), kShopA);

    const auto made = run(command, status);
    ASSERT_EQ(status, 0) << command << "\n" << made;
    const std::string token = made.substr(0, made.find('\n'));

    // The server over that store now starts, and the till's token opens it.
    tilva::testing::SyncServerProcess server(TILVA_SYNC_SERVER_EXE, db.string());
    Workstation a("till-a", {server.url(), {}, {}});
    ASSERT_EQ(setTokenOnTill(a, token), 0);
    EXPECT_NO_THROW(sync::ApiClient({server.url(), {}, {}}, a.store()).get("/api/sync"));
    ASSERT_EQ(setTokenOnTill(a, "jeton-inconnu"), 0);
    EXPECT_THROW(sync::ApiClient({server.url(), {}, {}}, a.store()).get("/api/sync"),
                 sync::ApiError);
}

// On a fresh install the service's folder does not exist until its first start: the first
// token makes it, private as the service keeps it.
TEST_F(TillAccessTest, TheFirstTokenMakesTheStoresFolder)
{
    const fs::path fresh = serverDir_.dir() / "neuf";
    const fs::path folder = fresh / "tilva-sync-server";
    int status = -1;
    const auto made = run(std::string(TILVA_SYNC_SERVER_EXE) + " token add --business " + kShopA
                              + " --db '" + (folder / "tilva-sync.db").string() + "'",
                          status);
    ASSERT_EQ(status, 0) << made;
    for (const auto &created : {fresh, folder}) {
        SCOPED_TRACE(created.string());
        EXPECT_EQ(fs::status(created).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    const auto listed = run(std::string(TILVA_SYNC_SERVER_EXE) + " token list --db '"
                                + (folder / "tilva-sync.db").string() + "'",
                            status);
    EXPECT_EQ(status, 0) << listed;
    EXPECT_NE(listed.find(kShopA), std::string::npos) << listed;
}

TEST_F(TillAccessTest, SyncTokenCommandRefusesWhatCannotBeAToken)
{
    Workstation a("till-a", endpoint());
    for (const char *bad : {"deux mots", "accentué"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(setTokenOnTill(a, bad), 2);
        EXPECT_FALSE(storedToken(a));
    }
}

} // namespace
