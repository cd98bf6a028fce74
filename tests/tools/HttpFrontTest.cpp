/*
 * Runs the sync server's executable as a separate process and checks, from a client's side, which
 * requests it answers, refuses or drops. Most tests share one fixture: it gives each test its own
 * temporary folder, and start() launches a server on a database there, which must happen before
 * anything asks server_ for its port. Requests are built as plain text by request(), so that a
 * test can also send malformed, cut or endless ones, and the answers come back through
 * RawHttpClient. The frozen-database test stands apart from the fixture, with its own server
 * process on a PostgreSQL database. The TLS tests use OpenSSL directly over a raw connection.
 */
#include "PostgresServer.h"
#include "RawHttpClient.h"
#include "SyncServerProcess.h"
#include "TestCertificate.h"

#include <common/Json.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tilva::Json;
using tilva::testing::RawHttpClient;
using tilva::testing::SyncServerProcess;
using namespace std::chrono_literals;

namespace {

// A pull from the epoch, so that any record stored by a test is newer than the time it gives. It
// already has a query, which is why the cases below lengthen it with "&x=" and not "?x=".
constexpr const char *kPull = "/api/sync?lastSyncTime=1970-01-01T00:00:00.000Z";

// Builds the exact bytes of one request. The caller gives headers without their line ending, and
// nothing is checked or escaped, so a test may repeat a header or make one far too long.
std::string request(const std::string &method, const std::string &target,
                    const std::vector<std::string> &headers = {}, const std::string &body = {})
{
    std::string out = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto &header : headers) {
        out += header + "\r\n";
    }
    // Only a POST declares its length, even when the body is empty ("Content-Length: 0"). Cases
    // that need a false, doubled or absent length write their request by hand instead.
    if (method == "POST") {
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return out + "\r\n" + body;
}

// The body of a push holding one product: {"changes":{"products":[{...}]}}. Only the id varies, so
// two pushes with the same id concern the same record.
std::string pushOf(const std::string &productId)
{
    const Json product = {{"id", productId},
                          {"name", "Riz"},
                          {"price", 1500},
                          {"businessId", "bus_1735718400000"},
                          {"updatedAt", "2025-03-01T10:00:00.000Z"},
                          {"isDeleted", false}};
    return Json{{"changes", {{"products", {product}}}}}.dump();
}

std::string gunzip(const std::string &data)
{
    z_stream zs{};
    // 15 is the largest window and the added 16 makes zlib accept a gzip wrapper only, so a body
    // in the bare zlib format fails here.
    inflateInit2(&zs, 15 + 16);
    // Everything is inflated in one call, so the buffer must hold the whole result: 100 bytes of
    // input get room for 6024. A body that expands further does not reach the end of its stream.
    std::string out(data.size() * 50 + 1024, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    // Anything but a complete stream gives an empty string, which the callers' JSON checks then
    // report as a failure.
    out.resize(rc == Z_STREAM_END ? zs.total_out : 0);
    inflateEnd(&zs);
    return out;
}

std::string gzipOf(const std::string &text)
{
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the stream already initialised, since the bound depends on its settings
    // and wrapper. With that much room a single deflate call with Z_FINISH completes, and the
    // string is then cut down to the bytes really written.
    std::string out(deflateBound(&zs, static_cast<uLong>(text.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

bool isJsonError(const std::string &body)
{
    // With exceptions turned off, text that is not JSON parses to a value that is not an object,
    // so the check answers false instead of throwing. An "error" that is missing or empty also
    // counts as no error message.
    const auto json = Json::parse(body, nullptr, false);
    return json.is_object() && !json.value("error", "").empty();
}

// Each test gets its own folder, and therefore its own database. No server runs until the test
// calls start(), which leaves room to prepare the database first.
class HttpFrontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so the pattern has to be a modifiable string; dir_
        // takes it only once the folder exists.
        std::string pattern = (fs::temp_directory_path() / "tilva-http-front-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // The server goes first, because its database lies in the folder removed next.
        server_.reset();
        fs::remove_all(dir_);
    }
    void start(const std::vector<std::string> &args = {})
    {
        // The new process is built before the assignment lets go of an old one. A test that starts
        // twice therefore resets server_ in between, or two servers would share sync.db for a
        // moment.
        server_ = std::make_unique<SyncServerProcess>(TILVA_SYNC_SERVER_EXE,
                                                      (dir_ / "sync.db").string(), args);
    }
    // Has the server's own command line create a token in the database that start() will open, and
    // reads it from the first line printed. The answer is empty when the command cannot be run or
    // prints nothing; its error output is dropped, so callers check the token's length.
    std::string addToken()
    {
        const std::string command = std::string(TILVA_SYNC_SERVER_EXE)
                                    + " token add --business bus_1735718400000 --db '"
                                    + (dir_ / "sync.db").string() + "' 2>/dev/null";
        FILE *pipe = popen(command.c_str(), "r");
        std::array<char, 128> line{};
        std::string token = pipe && std::fgets(line.data(), line.size(), pipe) ? line.data() : "";
        if (pipe) {
            pclose(pipe);
        }
        // fgets keeps the line ending, which would otherwise end up inside the Authorization
        // header.
        while (!token.empty() && token.back() == '\n') {
            token.pop_back();
        }
        return token;
    }
    // One request on a new connection; its answer's status, 0 when none came.
    int statusOf(const std::string &bytes, std::string *body = nullptr)
    {
        RawHttpClient client(server_->port());
        // The result of send is not checked: a server may refuse and close before it has taken all
        // the bytes, and what counts is the answer. When none comes, `body` keeps what it held.
        client.send(bytes);
        const auto res = client.read();
        if (res && body) {
            *body = res->body();
        }
        return res ? static_cast<int>(res->result_int()) : 0;
    }

    fs::path dir_;
    std::unique_ptr<SyncServerProcess> server_;
};

// What a request may hold before the server refuses it, and how: each refusal is JSON.
TEST_F(HttpFrontTest, OversizedOrAmbiguousRequestsAreRefused)
{
    // A small limit keeps the bodies short: the cases below go over it by a single byte, with
    // 4097.
    start({"--max-body", "4096"});
    // request() writes a Host header of its own, so 99 of these make 100 headers in all and 100
    // make 101, one on each side of the limit.
    const auto manyHeaders = [](int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            out.push_back("X-En-Tete-" + std::to_string(i) + ": " + std::to_string(i));
        }
        return out;
    };
    struct Case
    {
        const char *name;
        std::string bytes;
        int status;
    };
    // Most size limits are tried from both sides, so a limit that moved either way shows up. Chunk
    // sizes are hexadecimal: 1001 announces 4096 + 1 = 4097 bytes. For the gzip push,
    // Content-Length counts the compressed bytes, since request() measures the body it is given.
    const Case cases[] = {
        {"request line under 8 KB",
         request("GET", kPull + std::string("&x=") + std::string(7000, 'a')), 200},
        {"request line over 8 KB",
         request("GET", kPull + std::string("&x=") + std::string(9000, 'a')), 414},
        {"a 15 KB header", request("GET", kPull, {"X-Long: " + std::string(15000, 'b')}), 200},
        {"a 17 KB header", request("GET", kPull, {"X-Long: " + std::string(17000, 'b')}), 431},
        {"99 headers besides Host", request("GET", kPull, manyHeaders(99)), 200},
        {"101 headers", request("GET", kPull, manyHeaders(100)), 431},
        // Only the headers are sent: the refusal comes before any body.
        {"a declared body over --max-body",
         "POST /api/sync HTTP/1.1\r\nHost: x\r\nContent-Length: 4097\r\n\r\n", 413},
        {"a chunked body over --max-body",
         "POST /api/sync HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1001\r\n"
             + std::string(4097, 'x') + "\r\n0\r\n\r\n",
         413},
        {"two differing Content-Length",
         "POST /api/sync HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 40\r\n\r\n{}",
         400},
        {"two Authorization",
         request("GET", kPull, {"Authorization: Bearer a", "Authorization: Bearer b"}), 401},
        {"another path", request("GET", "/api/autre"), 404},
        {"a body coding the server cannot read",
         request("POST", "/api/sync", {"Content-Encoding: br"}, "{}"), 415},
        {"a gzip body",
         request("POST", "/api/sync", {"Content-Encoding: gzip"}, gzipOf(pushOf("p1"))), 200},
        {"a gzip body that is not gzip",
         request("POST", "/api/sync", {"Content-Encoding: gzip"}, "{}"), 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        EXPECT_EQ(statusOf(c.bytes, &body), c.status) << body;
        // Every refusal must carry a JSON error, whichever layer of the server made it; the
        // successes are judged by their status alone.
        if (c.status != 200) {
            EXPECT_TRUE(isJsonError(body)) << body;
        }
    }
}

// The token as the till sends it, and as a stranger might try to dress it.
TEST_F(HttpFrontTest, AuthorizationIsReadAsItCame)
{
    const auto token = addToken();
    // Stops here if no token was made: the code below reads its first character, and the refusals
    // would prove nothing without a valid token beside them.
    ASSERT_EQ(token.size(), 43u) << token;
    start();
    std::string encoded = token;
    // Room for a percent sign, two hexadecimal digits and the final zero. A token starting with
    // "A" becomes "%41" and the rest of it, the same token only to a server that decodes percent
    // escapes, and this one must not.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(token[0]));
    encoded.replace(0, 1, hex);
    struct Case
    {
        std::string authorization;
        int status;
    };
    // The scheme's case and the spaces around the token do not matter. A missing space, a missing
    // token or another scheme does, and each gives 401.
    const Case cases[] = {
        {"Bearer " + token, 200},   {"Bearer    " + token, 200}, {"bearer " + token + "  ", 200},
        {"Bearer " + encoded, 401}, {"Bearer" + token, 401},     {"Bearer ", 401},
        {"Basic " + token, 401},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.authorization);
        std::string body;
        EXPECT_EQ(statusOf(request("GET", kPull, {"Authorization: " + c.authorization}), &body),
                  c.status)
            << body;
    }
}

// Several requests on one connection, sent at once or cut anywhere, are answered in order;
// Range is not honoured; a pull is compressed for whoever asks.
TEST_F(HttpFrontTest, OneConnectionCarriesRequestsInOrder)
{
    start();
    RawHttpClient client(server_->port());
    // The order shows in the answers: the first request has a time that cannot be read and gets
    // 400, the second stores p1, and the third can only return p1 if it ran after the second. The
    // first also shows that a 400 leaves the connection usable.
    const std::string bytes = request("GET", "/api/sync?lastSyncTime=hier")
                              + request("POST", "/api/sync", {}, pushOf("p1"))
                              + request("GET", kPull, {"Range: bytes=0-1,2-3,4-5"});
    // Cut in pieces of every size, each sent on its own.
    std::size_t at = 0;
    // Pieces of 1, 2, 3 and 4 bytes start at offsets 0, 1, 3 and 6, and so on, so the cuts fall
    // inside request lines, headers and bodies alike. substr shortens the last piece when it would
    // run past the end.
    for (std::size_t piece = 1; at < bytes.size(); ++piece) {
        ASSERT_TRUE(client.send(std::string_view(bytes).substr(at, piece)));
        at += piece;
    }
    // Nothing is read until every byte is sent, so the server has to keep the three answers apart
    // and in order by itself.
    const auto first = client.read();
    const auto second = client.read();
    const auto third = client.read();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->result_int(), 400u);
    EXPECT_EQ(second->result_int(), 200u);
    EXPECT_EQ(second->body(), R"({"ok":true,"stored":1,"storedKinds":{"products":1}})");
    // 200 and not 206: the whole answer comes back in spite of the Range header.
    EXPECT_EQ(third->result_int(), 200u) << third->body();
    const auto pulled = Json::parse(third->body(), nullptr, false);
    ASSERT_TRUE(pulled.is_object()) << third->body();
    EXPECT_EQ(pulled.at("products").at(0).at("id"), "p1");
    // Each answer tells the store's clock as it read: the records are what must match.
    const auto records = [](const std::string &body) {
        // Parses an answer and writes it back without serverTime, so that two pulls made at
        // different moments compare equal when their records do.
        Json answer = Json::parse(body, nullptr, false);
        EXPECT_TRUE(answer.is_object() && answer.contains("serverTime")) << body;
        if (answer.is_object()) {
            answer.erase("serverTime");
        }
        return answer.dump();
    };

    struct Case
    {
        const char *acceptEncoding;
        bool compressed;
    };
    // Compression depends on gzip being offered, alone or in a list; "gzip;q=0" names it only to
    // refuse it. These requests go on the same connection as the three above.
    const Case cases[] = {{"gzip", true},
                          {"deflate, gzip, br", true},
                          {"gzip;q=0", false},
                          {"br", false},
                          {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.acceptEncoding);
        ASSERT_TRUE(client.send(
            request("GET", kPull, {std::string("Accept-Encoding: ") + c.acceptEncoding})));
        const auto res = client.read();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->result_int(), 200u);
        EXPECT_EQ(res->count("Content-Encoding") == 1, c.compressed);
        // The third answer serves as the reference: it was asked for without Accept-Encoding and
        // read above as plain JSON. A body that does not decompress comes out empty and fails
        // inside records().
        EXPECT_EQ(records(c.compressed ? gunzip(res->body()) : res->body()),
                  records(third->body()));
    }
}

// Connections that hold the server without sending a request are closed: an idle one after a
// few seconds, a request slower than the floor, or one past --request-timeout.
TEST_F(HttpFrontTest, SlowAndIdleConnectionsAreClosed)
{
    start({"--request-timeout", "2s"});
    {
        // A full request is answered first, so what gets timed is a connection idle between
        // requests, not one slow to send its first.
        RawHttpClient idle(server_->port());
        ASSERT_TRUE(idle.send(request("GET", kPull)));
        ASSERT_TRUE(idle.read());
        EXPECT_TRUE(idle.closesWithin(20s));
    }
    struct Case
    {
        const char *name;
        std::string head;
        std::size_t piece; // bytes sent every 100 ms
        std::size_t total; // bytes it would take to finish
    };
    // With a piece every 100 ms, the first case sends about 10 bytes a second and would need 20
    // seconds. The second sends about 20,000 a second and would need 50, so the 2 s limit should
    // cut it after some 40,000 bytes.
    const Case cases[] = {
        {"headers a byte at a time", "GET /api/sync HTTP/1.1\r\nX-Lent: ", 1, 200},
        {"a body above the floor, past the time limit",
         "POST /api/sync HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n", 2000, 1000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpClient slow(server_->port());
        ASSERT_TRUE(slow.send(c.head));
        std::size_t sent = 0;
        bool closed = false;
        while (!closed && sent < c.total) {
            // The end can show in two ways: a send that fails, or a socket that becomes readable,
            // with an answer or with the end of the connection. The poll also sets the pace, as it
            // waits its full 100 ms while nothing comes.
            closed = !slow.send(std::string(c.piece, 'x'));
            sent += c.piece;
            pollfd pfd{slow.fd(), POLLIN, 0};
            closed = closed || poll(&pfd, 1, 100) > 0;
        }
        EXPECT_TRUE(closed) << "the whole request went through";
        // Pieces are counted even when their send failed, so the close has to come before the last
        // one.
        EXPECT_LT(sent, c.total);
    }
    // The floor alone, with a time limit too long to matter.
    server_.reset();
    start({"--request-timeout", "1h", "--pull-overlap", "1h"});
    RawHttpClient trickle(server_->port());
    ASSERT_TRUE(trickle.send("POST /api/sync HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n"));
    bool closed = false;
    // At most 400 of the 1000 declared bytes are sent, over about 40 seconds. The request is never
    // complete, so anything that comes back is the server giving up on it and not a normal answer.
    for (int i = 0; i < 400 && !closed; ++i) {
        closed = !trickle.send("x");
        pollfd pfd{trickle.fd(), POLLIN, 0};
        closed = closed || poll(&pfd, 1, 100) > 0;
    }
    EXPECT_TRUE(closed);
}

// Beyond the connections allowed per address and in all, a connection is closed at once; the
// others go on, and a place that frees up is taken again.
TEST_F(HttpFrontTest, ConnectionsAreLimitedPerAddressAndInAll)
{
    start({"--max-connections", "5", "--max-connections-per-ip", "3"});
    std::vector<std::unique_ptr<RawHttpClient>> held;
    // Tries one connection from the given source address and says whether a pull on it was served.
    // A served client goes into `held`, which keeps its place taken; any other is destroyed on
    // return.
    auto opens = [this, &held](const char *source) {
        auto client = std::make_unique<RawHttpClient>(server_->port(), source);
        client->send(request("GET", kPull));
        const auto res = client->read();
        const bool served = res && res->result_int() == 200;
        if (served) {
            held.push_back(std::move(client));
        }
        return served;
    };
    struct Case
    {
        const char *source;
        bool served;
    };
    const Case cases[] = {
        {"127.0.0.1", true},  {"127.0.0.1", true}, {"127.0.0.1", true},
        {"127.0.0.1", false}, // the fourth from one address
        {"127.0.0.2", true},  {"127.0.0.2", true}, {"127.0.0.3", false}, // the sixth in all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(opens(c.source), c.served);
    }
    // Each held connection still answers.
    for (auto &client : held) {
        ASSERT_TRUE(client->send(request("GET", kPull)));
        const auto res = client->read();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->result_int(), 200u);
    }
    held.erase(held.begin());
    // The server sees the close on its own time: a few tries, each on a new connection.
    bool servedAgain = false;
    // Up to 50 tries, 20 ms apart, so at least a second in all. The loop stops at the first
    // success, whose client stays in `held`.
    for (int i = 0; i < 50 && !servedAgain; ++i) {
        servedAgain = opens("127.0.0.3");
        if (!servedAgain) {
            usleep(20000);
        }
    }
    EXPECT_TRUE(servedAgain);
}

TEST_F(HttpFrontTest, VersionIsPrinted)
{
    FILE *pipe = popen((std::string(TILVA_SYNC_SERVER_EXE) + " --version").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 128> line{};
    const std::string out = std::fgets(line.data(), line.size(), pipe) ? line.data() : "";
    // pclose gives the command's wait status, which is 0 only for a normal exit with code 0.
    EXPECT_EQ(pclose(pipe), 0);
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix. The next check wants more than the name and a line ending, so that an empty version
    // fails.
    EXPECT_EQ(out.rfind("tilva-sync-server ", 0), 0u) << out;
    EXPECT_GT(out.size(), std::string("tilva-sync-server \n").size()) << out;
}

// While the database does not answer, the requests beyond what the pool may hold are
// answered 503 at once instead of waiting; the server serves again once it answers.
TEST(HttpFrontPostgresTest, FullPoolAnswers503AtOnce)
{
    std::string why;
    auto *pg = tilva::testing::PostgresServer::shared(why);
    if (!pg) {
        GTEST_SKIP() << "PostgreSQL indisponible : " << why;
    }
    // Built before the freeze, since creating the database needs PostgreSQL to answer. The
    // database timeout is longer than the 15 s that one poll below may wait.
    SyncServerProcess server(TILVA_SYNC_SERVER_EXE, pg->createDatabase(),
                             {"--pool-size", "1", "--db-timeout", "20s"});
    // One worker and eight waiting: the tenth request on is refused.
    constexpr int kHeld = 9;
    constexpr int kRefused = 3;
    std::vector<std::unique_ptr<RawHttpClient>> clients;
    // From here no query can finish, so the requests pile up: 9 + 3 = 12 are sent, each on its own
    // connection, and the last 3 to reach the pool find it full.
    pg->freeze();
    for (int i = 0; i < kHeld + kRefused; ++i) {
        clients.push_back(std::make_unique<RawHttpClient>(server.port()));
        clients.back()->send(request("GET", kPull));
    }
    // The first answers to come while the database is frozen are the refusals, whichever
    // connections they went to.
    int busy = 0;
    std::vector<bool> answered(clients.size(), false);
    // Each poll that returns in time brings at least one answer and may bring several, so three
    // rounds are enough for three refusals. A poll with no news for 15 s ends the loop, and the
    // count is checked after the thaw.
    for (int round = 0; round < kRefused; ++round) {
        std::vector<pollfd> fds;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            // Every client keeps its entry, so that fds[i] and clients[i] stay the same
            // connection. One already answered asks for no event, which keeps it from being read
            // twice.
            fds.push_back({clients[i]->fd(), static_cast<short>(answered[i] ? 0 : POLLIN), 0});
        }
        if (poll(fds.data(), fds.size(), 15000) <= 0) {
            break;
        }
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if ((fds[i].revents & POLLIN) == 0) {
                continue;
            }
            answered[i] = true;
            const auto res = clients[i]->read(5s);
            ASSERT_TRUE(res);
            EXPECT_EQ(res->result_int(), 503u);
            EXPECT_TRUE(isJsonError(res->body())) << res->body();
            EXPECT_EQ(res->count("Retry-After"), 1u);
            ++busy;
        }
    }
    pg->thaw();
    EXPECT_EQ(busy, kRefused);
    // The held requests are served once the database answers, and the pool frees up.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        // A request that was held may still end in 503, so both statuses pass here. What must not
        // happen is that it gets no answer; the fresh request sent afterwards is the one that has
        // to get 200.
        if (!answered[i]) {
            const auto held = clients[i]->read(30s);
            ASSERT_TRUE(held);
            EXPECT_TRUE(held->result_int() == 200u || held->result_int() == 503u)
                << held->result_int();
        }
    }
    RawHttpClient after(server.port());
    after.send(request("GET", kPull));
    const auto res = after.read(30s);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->result_int(), 200u) << res->body();
}

// Whether a handshake succeeds with a client that offers only the given versions and suites.
bool handshakes(int port, const fs::path &ca, int minVersion, int maxVersion,
                const char *tls12Ciphers, const char *tls13Suites)
{
    // The first list of suites applies up to TLS 1.2 and the second to TLS 1.3 only, so both are
    // set whatever versions the caller allows.
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx, minVersion);
    SSL_CTX_set_max_proto_version(ctx, maxVersion);
    // OpenSSL's default level can make the client itself drop old versions and weak suites. Level
    // 0 lets it offer them, so that a failed handshake tells about the server.
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, tls12Ciphers);
    SSL_CTX_set_ciphersuites(ctx, tls13Suites);
    SSL_CTX_load_verify_locations(ctx, ca.c_str(), nullptr);
    // The server's certificate must verify against `ca`, so true also means that the expected
    // certificate was presented. The host name is not compared.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    RawHttpClient tcp(port);
    SSL *ssl = SSL_new(ctx);
    // The SSL object only borrows the descriptor: `tcp` still owns the connection and has to
    // outlive the handshake.
    SSL_set_fd(ssl, tcp.fd());
    const bool ok = SSL_connect(ssl) == 1;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return ok;
}

// TLS 1.2 and 1.3 only, and for 1.2 only suites with forward secrecy and authenticated
// encryption, with an EC key and with an RSA key.
TEST_F(HttpFrontTest, TlsOffersOnlyModernVersionsAndSuites)
{
    struct Case
    {
        const char *name;
        bool rsa;
        int minVersion;
        int maxVersion;
        const char *ciphers;
        bool accepted;
    };
    constexpr const char *all13 = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384";
    // Each case allows a single version, so the handshake cannot fall back to another. The refused
    // suites suit the key in use: the CBC ones differ from accepted ones by their encryption, and
    // those with RSA key exchange by lacking forward secrecy. DHE is expected to be refused as
    // well, although it has both properties.
    const Case cases[] = {
        {"TLS 1.3", false, TLS1_3_VERSION, TLS1_3_VERSION, "ALL", true},
        {"TLS 1.2 ECDHE-ECDSA GCM", false, TLS1_2_VERSION, TLS1_2_VERSION,
         "ECDHE-ECDSA-AES128-GCM-SHA256", true},
        {"TLS 1.2 ECDHE-ECDSA ChaCha20", false, TLS1_2_VERSION, TLS1_2_VERSION,
         "ECDHE-ECDSA-CHACHA20-POLY1305", true},
        {"TLS 1.2 ECDHE-ECDSA CBC", false, TLS1_2_VERSION, TLS1_2_VERSION,
         "ECDHE-ECDSA-AES128-SHA256:ECDHE-ECDSA-AES256-SHA", false},
        {"TLS 1.1", false, TLS1_1_VERSION, TLS1_1_VERSION, "ALL:@SECLEVEL=0", false},
        {"TLS 1.0", false, TLS1_VERSION, TLS1_VERSION, "ALL:@SECLEVEL=0", false},
        {"TLS 1.2 ECDHE-RSA GCM", true, TLS1_2_VERSION, TLS1_2_VERSION,
         "ECDHE-RSA-AES256-GCM-SHA384", true},
        {"TLS 1.2 RSA key exchange", true, TLS1_2_VERSION, TLS1_2_VERSION,
         "AES128-GCM-SHA256:AES256-GCM-SHA384:AES128-SHA", false},
        {"TLS 1.2 DHE", true, TLS1_2_VERSION, TLS1_2_VERSION, "DHE-RSA-AES128-GCM-SHA256", false},
        {"TLS 1.2 ECDHE-RSA CBC", true, TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA",
         false},
    };
    // One server run for each kind of key: an ECDSA suite needs an EC certificate and an RSA suite
    // an RSA one. A case tried against the other key would fail for that reason alone.
    for (const bool rsa : {false, true}) {
        const auto cert = tilva::testing::makeTestCertificate(dir_, rsa ? "rsa" : "ec", rsa);
        start({"--tls-cert", cert.cert.string(), "--tls-key", cert.key.string()});
        for (const auto &c : cases) {
            if (c.rsa != rsa) {
                continue;
            }
            SCOPED_TRACE(c.name);
            EXPECT_EQ(handshakes(server_->port(), cert.cert, c.minVersion, c.maxVersion, c.ciphers,
                                 all13),
                      c.accepted);
        }
        // Ends this run before start() opens the same database for the next key.
        server_.reset();
    }
}

// Under systemd's LoadCredential=, the key is named by its credential.
TEST_F(HttpFrontTest, TlsKeyIsReadFromTheServiceCredentials)
{
    const auto cert = tilva::testing::makeTestCertificate(dir_);
    const auto credentials = dir_ / "credentials";
    fs::create_directories(credentials);
    fs::copy_file(cert.key, credentials / "tls-key");
    // Built directly because start() has no way to pass environment variables. The key is given as
    // the bare name "tls-key", the name of its copy in the credentials folder, and the certificate
    // by its full path.
    server_ = std::make_unique<SyncServerProcess>(
        TILVA_SYNC_SERVER_EXE, (dir_ / "sync.db").string(),
        std::vector<std::string>{"--tls-cert", cert.cert.string(), "--tls-key", "tls-key"}, false,
        std::vector<std::string>{"CREDENTIALS_DIRECTORY=" + credentials.string()});
    // A completed handshake shows that the key was found and that it belongs to the certificate.
    EXPECT_TRUE(handshakes(server_->port(), cert.cert, TLS1_2_VERSION, TLS1_3_VERSION, "ALL",
                           "TLS_AES_128_GCM_SHA256"));
}

} // namespace
