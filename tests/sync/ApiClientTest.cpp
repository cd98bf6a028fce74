/*
 * Drives ApiClient against real loopback sockets and checks what it sends, what it returns or
 * raises, and how often it tries. A test usually gives ScriptedServer a list of replies, makes
 * calls, then inspects the recorded requests; RawServer, FixedAnswerServer and a port with no
 * listener supply the cases a script cannot. Server handlers run on other threads, so the script
 * and the record are shared under one mutex, and a test that must act during a request first waits
 * for it to arrive. The stored session lives in a temporary folder that the client reads through
 * LocalStorage.
 */
#include "sync/ApiClient.h"

#include "FixedAnswerServer.h"
#include "storage/LocalStorage.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;
using tilva::Json;
using tilva::sync::ApiClient;
using tilva::sync::ApiError;
using tilva::sync::ApiTransportError;
using tilva::sync::RequestOptions;
using Clock = std::chrono::steady_clock;

namespace {

struct Reply
{
    // Not explicit, so that a script can list replies as plain braces such as {404, body, type}.
    // The default is a 200 whose body "{}" parses as JSON.
    Reply(int status = 200, std::string body = "{}", std::string contentType = "application/json")
        : status(status)
        , body(std::move(body))
        , contentType(std::move(contentType))
    {}
    static Reply held()
    {
        Reply reply;
        reply.hold = true;
        return reply;
    }

    int status;
    std::string body;
    std::string contentType;
    httplib::Headers headers;
    // Never answers; the handler waits until the server is torn down.
    bool hold = false;
    // Sends the status and headers at once and the body after this pause.
    std::chrono::milliseconds bodyDelay{0};
};

struct Received
{
    std::string method;
    // The path without its query string: a request for /api/sync?lastSyncTime=... is recorded as
    // /api/sync.
    std::string path;
    std::string body;
    httplib::Headers headers;
    Clock::time_point at;

    // Header names match whatever their case, as httplib's header map compares them so. A missing
    // header and an empty one both give "", hence hasHeader() for telling them apart.
    std::string header(const std::string &name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool hasHeader(const std::string &name) const { return headers.count(name) > 0; }
};

// A loopback HTTP server that answers from a script, which starts over at each script() call;
// the last reply repeats once the script is used up. It records every request it receives.
class ScriptedServer
{
public:
    ScriptedServer()
    {
        const auto handler = [this](const httplib::Request &request, httplib::Response &response) {
            handle(request, response);
        };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        server_.Put(".*", handler);
        server_.Delete(".*", handler);
        // Binding first makes the port known before the thread starts. The loop below then waits,
        // for 5 seconds at the longest, until the server runs, so that a test's first request
        // finds it listening.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto deadline = Clock::now() + 5s;
        while (!server_.is_running() && Clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
    }

    ~ScriptedServer()
    {
        {
            // Set under the mutex, so a held handler cannot check the flag, miss the notification
            // and then sleep for good. Held handlers have to leave before the join below, as the
            // server's thread waits for its workers to finish.
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        server_.stop();
        thread_.join();
    }

    void script(std::vector<Reply> replies)
    {
        std::lock_guard lock(mutex_);
        replies_ = std::move(replies);
        // The record is kept across scripts and just the starting point moves. Tests that run
        // several scripts therefore compare with the count taken beforehand.
        scriptStart_ = received_.size();
    }

    std::vector<Received> received()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

    // Counts requests since the server was built, not since the last script(). Gives false when
    // they have not arrived within 10 seconds.
    bool waitForRequests(size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return received_.size() >= count; });
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

private:
    void handle(const httplib::Request &request, httplib::Response &response)
    {
        std::unique_lock lock(mutex_);
        received_.push_back(
            {request.method, request.path, request.body, request.headers, Clock::now()});
        // The request is already recorded, so the step starts at 1. With two replies, the third
        // request has step 3, and min(3, 2) - 1 picks index 1, the last reply. With no script the
        // default reply is used. The reply is copied because script() may replace the list once
        // the lock is released.
        const size_t step = received_.size() - scriptStart_;
        const Reply reply
            = replies_.empty() ? Reply{} : replies_[std::min(step, replies_.size()) - 1];
        changed_.notify_all();
        if (reply.hold) {
            // Waiting gives up the mutex, so other requests are still recorded and answered while
            // this one hangs.
            changed_.wait(lock, [this] { return released_; });
            return;
        }
        // From here on the handler uses its own copy, and a slow answer does not hold up the
        // others.
        lock.unlock();
        response.status = reply.status;
        for (const auto &[name, value] : reply.headers) {
            response.set_header(name, value);
        }
        if (reply.bodyDelay > 0ms) {
            // With a chunked provider the headers go out without waiting for the body. The lambda
            // keeps its own copy of the reply because httplib calls it after handle() has
            // returned.
            response.set_chunked_content_provider(
                reply.contentType, [reply](size_t, httplib::DataSink &sink) {
                    std::this_thread::sleep_for(reply.bodyDelay);
                    sink.write(reply.body.data(), reply.body.size());
                    sink.done();
                    return true;
                });
        } else if (!reply.body.empty()) {
            // An empty body skips this call, so such a reply carries no Content-Type from the
            // script either.
            response.set_content(reply.body, reply.contentType);
        }
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Reply> replies_;
    size_t scriptStart_ = 0;
    std::vector<Received> received_;
    bool released_ = false;
};

// Answers every connection with the given raw bytes, for status lines that the scripted
// server cannot produce.
class RawServer
{
public:
    explicit RawServer(std::string answer)
        : answer_(std::move(answer))
    {
        // The address is zeroed, so the port asked for is 0 and the system picks a free one, which
        // getsockname() then reads back. The socket listens before the thread starts, so a client
        // may connect as soon as the constructor returns.
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(socket_, 8);
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    // The shutdown wakes the thread blocked in accept(), which then fails and ends serve();
    // without that the join would wait for another connection.
    ~RawServer()
    {
        ::shutdown(socket_, SHUT_RDWR);
        ::close(socket_);
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    // Serves one connection at a time: reads up to the blank line that ends the headers, sends the
    // answer and closes. With an empty answer the client sees the connection close without a
    // reply. MSG_NOSIGNAL keeps a client that has already gone from ending the test process with
    // SIGPIPE.
    void serve()
    {
        while (true) {
            const int connection = ::accept(socket_, nullptr, nullptr);
            if (connection < 0) {
                return;
            }
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                request.append(buffer, static_cast<size_t>(got));
            }
            ::send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            ::close(connection);
        }
    }

    std::string answer_;
    int socket_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Lets the system choose a port, notes it and closes the socket without ever listening, so a
// connection to that port is refused unless something else takes it meanwhile.
int unusedPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

std::filesystem::path makeDataDir()
{
    // mkdtemp() replaces the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/tilva-api-XXXXXX";
    if (!::mkdtemp(pattern)) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

class ApiClientTest : public ::testing::Test
{
protected:
    ~ApiClientTest() override { std::filesystem::remove_all(dataDir_); }

    tilva::storage::LocalStorage store() const
    {
        return tilva::storage::LocalStorage::inFolder(dataDir_);
    }
    void storeSession(const std::string &text) const { store().setItem("tilva_session", text); }
    static ApiClient::Endpoint at(const std::string &url) { return {url, {}, {}}; }

    // The order of these members matters: the client below is built from the folder and from the
    // server's address, so both must exist before it.
    const std::filesystem::path dataDir_ = makeDataDir();
    ScriptedServer server;
    // Short waits so that retries cost little; the delay itself is checked on its own.
    ApiClient fast{at(server.url()), store(), ApiClient::Options{2000ms, 20ms}};
};

// Hands the error back so the test can inspect it. An exception of another type passes through and
// fails the test. When nothing is thrown, the failure is recorded and a placeholder is returned,
// so the caller's checks still run.
template<typename Call>
ApiError expectApiError(Call &&call)
{
    try {
        call();
    } catch (const ApiError &error) {
        return error;
    }
    ADD_FAILURE() << "no ApiError raised";
    return ApiError("", 0);
}

template<typename Call>
ApiTransportError expectTransportError(Call &&call)
{
    try {
        call();
    } catch (const ApiTransportError &error) {
        return error;
    }
    ADD_FAILURE() << "no ApiTransportError raised";
    return ApiTransportError(ApiTransportError::Kind::Invalid, "");
}

TEST_F(ApiClientTest, ErrorAnswersRaiseApiErrorAtOnce)
{
    struct Case
    {
        int status;
        std::string body;
        std::string contentType;
        std::string message;
    };
    // The rows fix how a message is chosen. A JSON body gives its "error" member if that is a
    // non-empty string, and otherwise the generic text. A body that is not JSON, whether empty or
    // HTML, gives the status text, "Not Found" for 404.
    const std::vector<Case> cases = {
        {404, R"({"error":"Produit introuvable"})", "application/json", "Produit introuvable"},
        {404, R"({"message":"ignored"})", "application/json", "Erreur lors de la requête"},
        {400, R"({"error":""})", "application/json", "Erreur lors de la requête"},
        {409, R"({"error":42})", "application/json", "Erreur lors de la requête"},
        {404, "", "application/json", "Not Found"},
        {404, "<html>introuvable</html>", "text/html", "Not Found"},
        // JSON that is not an object carries no error text.
        {404, "null", "application/json", "Erreur lors de la requête"},
        {422, R"(["error"])", "application/json", "Erreur lors de la requête"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        server.script({{c.status, c.body, c.contentType}});
        const size_t before = server.received().size();
        const ApiError error = expectApiError([&] { fast.get("/api/sync"); });
        EXPECT_EQ(error.message(), c.message);
        EXPECT_STREQ(error.what(), c.message.c_str());
        EXPECT_EQ(error.statusCode(), c.status);
        EXPECT_EQ(server.received().size(), before + 1) << "a 4xx answer is never retried";
    }
}

TEST_F(ApiClientTest, EmptyStatusTextFallsBackToGenericMessage)
{
    // Nothing follows the code in the status line and the body is empty, so neither source of a
    // message is left and the generic text is used.
    RawServer raw("HTTP/1.1 404 \r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    ApiClient client{at(raw.url()), store(), ApiClient::Options{2000ms, 20ms}};
    const ApiError error = expectApiError([&] { client.get("/x"); });
    EXPECT_EQ(error.message(), "Erreur lors de la requête");
    EXPECT_EQ(error.statusCode(), 404);
}

TEST_F(ApiClientTest, DeleteUsesItsOwnFallbackAndIgnoresSuccessBody)
{
    // The 403 body is JSON but has no "error" member, which brings out the wording specific to
    // del(). The second reply would break a JSON parser, so its success shows that del() does not
    // parse the body.
    server.script({{403, R"({"detail":"non"})"}, {200, "not json at all", "text/plain"}});
    const ApiError error = expectApiError([&] { fast.del("/api/products/1"); });
    EXPECT_EQ(error.message(), "Erreur lors de la suppression");
    EXPECT_EQ(error.statusCode(), 403);

    EXPECT_NO_THROW(fast.del("/api/products/1"));
    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].method, "DELETE");
    EXPECT_EQ(received[1].path, "/api/products/1");
}

TEST_F(ApiClientTest, ServerErrorsAreRetriedThreeTimesOneSecondApart)
{
    ApiClient client{at(server.url()), store()}; // the default delay between attempts
    server.script({{503, R"({"error":"Service indisponible"})"}});
    const ApiError error = expectApiError([&] { client.get("/api/sync"); });
    EXPECT_EQ(error.statusCode(), 503);
    EXPECT_EQ(error.message(), "Service indisponible");

    const auto received = server.received();
    // One first attempt and three retries. The single scripted reply repeats for all four.
    ASSERT_EQ(received.size(), 4u);
    for (size_t i = 1; i < received.size(); ++i) {
        // The nominal gap is one second; the bound sits a little lower to leave room for timing on
        // the server's side.
        EXPECT_GE(received[i].at - received[i - 1].at, 900ms) << "gap before attempt " << i + 1;
    }
}

TEST_F(ApiClientTest, ServerErrorThenSuccessGivesTheSuccessBody)
{
    server.script({{502, "Bad Gateway", "text/plain"}, {200, R"({"products":[{"id":"p1"}]})"}});
    const Json body = fast.get("/api/sync?lastSyncTime=1970-01-01T00:00:00.000Z");
    EXPECT_EQ(body["products"][0]["id"], "p1");
    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].path, "/api/sync");
    EXPECT_EQ(received[1].method, "GET");
}

TEST_F(ApiClientTest, FetchWithRetryGivesBackTheLastAnswerWhateverItsStatus)
{
    // The last argument allows one retry, so two requests are made and the second answer, 501,
    // comes back as a value. Turning a bad status into an ApiError is left to get() and the like.
    server.script({{500, R"({"error":"a"})"}, {501, R"({"error":"b"})"}});
    const auto response = fast.fetchWithRetry("/x", RequestOptions{}, 1);
    EXPECT_EQ(response.status, 501);
    EXPECT_EQ(response.body, R"({"error":"b"})");
    EXPECT_EQ(response.header("content-type"), "application/json");
    EXPECT_EQ(server.received().size(), 2u);
}

TEST_F(ApiClientTest, BodiesAndContentType)
{
    server.script({{200, R"({"ok":true})"}});
    // A call without a body and one with nullptr both send nothing, yet the loop below expects the
    // JSON Content-Type on them, and on the GET as well.
    EXPECT_EQ(fast.post("/api/sync"), Json({{"ok", true}}));
    fast.post("/api/sync", nullptr);
    const Json changes = {{"changes", {{"businesses", Json::array()}, {"products", {1, 2}}}}};
    fast.post("/api/sync", changes);
    fast.put("/api/item", Json{{"name", "Savon"}});
    fast.get("/api/sync");

    const auto received = server.received();
    ASSERT_EQ(received.size(), 5u);
    for (const auto &request : received) {
        SCOPED_TRACE(request.method);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].body, "");
    EXPECT_EQ(received[1].body, "");
    EXPECT_EQ(received[2].body, changes.dump()) << "members keep their order";
    EXPECT_EQ(received[3].method, "PUT");
    EXPECT_EQ(received[3].body, R"({"name":"Savon"})");
    EXPECT_EQ(received[4].body, "");
}

TEST_F(ApiClientTest, SuccessBodyThatIsNotJsonFailsWithTheParsingError)
{
    for (const std::string body : {"", "<html></html>"}) {
        SCOPED_TRACE(body);
        server.script({{200, body, "text/html"}});
        // A 200 with an unreadable body is neither an ApiError nor an empty result: the parser's
        // own exception reaches the caller. An empty body counts as unreadable too.
        EXPECT_THROW(fast.get("/x"), Json::parse_error);
        EXPECT_THROW(fast.post("/x", Json{{"a", 1}}), Json::parse_error);
    }
}

TEST_F(ApiClientTest, AuthorizationComesFromTheStoredTokenOnly)
{
    struct Case
    {
        std::optional<std::string> session;
        std::string authorization; // empty: no header at all
    };
    // A header is sent for a non-empty string token and for nothing else. An absent session,
    // broken JSON, an array or a numeric token leave the request without credentials but do not
    // stop it.
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {R"({"user":{"id":"u1"},"timestamp":1766198400000})", ""},
        {R"({"user":{},"timestamp":1,"token":""})", ""},
        {R"({"token":12})", ""},
        {"{pas du json", ""},
        {"[1,2]", ""},
        {R"({"user":{},"timestamp":1,"token":"abc.def"})", "Bearer abc.def"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.session.value_or("(none)"));
        if (c.session) {
            storeSession(*c.session);
        } else {
            store().removeItem("tilva_session");
        }
        const size_t before = server.received().size();
        fast.get("/api/sync");
        const auto request = server.received().at(before);
        EXPECT_EQ(request.hasHeader("Authorization"), !c.authorization.empty());
        EXPECT_EQ(request.header("Authorization"), c.authorization);
    }
}

TEST_F(ApiClientTest, SessionIsReadAfreshForEachAttempt)
{
    server.script({{503, "{}"}, {200, "{}"}});
    storeSession(R"({"token":"first"})");
    // The new token is stored after the first request has arrived and before the retry. The
    // client's 300 ms pause, longer than that of the shared client, gives this thread the time to
    // write it.
    std::thread rewrite([&] {
        server.waitForRequests(1);
        storeSession(R"({"token":"second"})");
    });
    ApiClient client{at(server.url()), store(), ApiClient::Options{2000ms, 300ms}};
    client.get("/x");
    rewrite.join();
    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].header("Authorization"), "Bearer first");
    EXPECT_EQ(received[1].header("Authorization"), "Bearer second");
}

TEST_F(ApiClientTest, CallerHeadersOverrideContentTypeButNotTheToken)
{
    storeSession(R"({"token":"t"})");
    RequestOptions options;
    options.method = "POST";
    options.body = "a=1";
    options.headers
        = {{"content-type", "text/plain"}, {"X-Poste", "caisse-1"}, {"Authorization", "Basic x"}};
    fast.fetchWithRetry("/x", options);
    const auto request = server.received().at(0);
    EXPECT_EQ(request.header("Content-Type"), "text/plain");
    // The caller's lower-case name has to replace the default header, not stand beside it.
    EXPECT_EQ(request.headers.count("Content-Type"), 1u);
    EXPECT_EQ(request.header("X-Poste"), "caisse-1");
    EXPECT_EQ(request.header("Authorization"), "Bearer t");
    EXPECT_EQ(request.body, "a=1");

    // A line break in the value would start a second header on the wire. The call is refused
    // before anything is sent, so the server's count stays at 1.
    options.headers = {{"X-Bad", "a\r\nInjected: 1"}};
    const auto error = expectTransportError([&] { fast.fetchWithRetry("/x", options); });
    EXPECT_EQ(error.kind(), ApiTransportError::Kind::Invalid);
    EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(ApiClientTest, Addresses)
{
    // Nothing listens at this client's base address, so the request can succeed only if an
    // absolute URL is used as it stands.
    ApiClient elsewhere{at("http://127.0.0.1:" + std::to_string(unusedPort())), store(),
                        ApiClient::Options{2000ms, 20ms}};
    elsewhere.get(server.url() + "/absolute?x=1");
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].path, "/absolute");

    const ApiClient plain{ApiClient::Endpoint{}, store()};
    EXPECT_EQ(plain.resolveUrl("/api/sync"), "http://localhost:3001/api/sync");
    EXPECT_EQ(plain.resolveUrl("https://example.org/a"), "https://example.org/a");

    // Two slashes end the base address, yet the server must see /start and not ///start. The reply
    // to it is a redirect with a relative Location, which the client follows to the same server:
    // with the absolute call above, that makes three requests.
    ApiClient slashed{at(server.url() + "//"), store(), ApiClient::Options{2000ms, 20ms}};
    Reply moved(302, "", "text/plain");
    moved.headers.emplace("Location", "/moved");
    server.script({moved, {200, R"({"here":1})"}});
    EXPECT_EQ(slashed.get("/start"), Json({{"here", 1}}));
    const auto received = server.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].path, "/start");
    EXPECT_EQ(received[2].path, "/moved");
}

TEST_F(ApiClientTest, SilentServerTimesOutOnEveryAttempt)
{
    // The limit applies to an attempt, not to the call: four attempts of 300 ms and three pauses
    // of 20 ms make about 1.26 seconds before the error is raised.
    ApiClient client{at(server.url()), store(), ApiClient::Options{300ms, 20ms}};
    server.script({Reply::held()});
    const auto error = expectTransportError([&] { client.get("/api/sync"); });
    EXPECT_EQ(error.kind(), ApiTransportError::Kind::Timeout);
    EXPECT_EQ(server.received().size(), 4u);
}

TEST_F(ApiClientTest, SlowBodyAfterHeadersIsNotCutByTheTimeLimit)
{
    // The headers come at once and the body 700 ms later, well past the 200 ms limit. The limit
    // therefore covers the wait for an answer to begin, not the time its body takes.
    ApiClient client{at(server.url()), store(), ApiClient::Options{200ms, 20ms}};
    Reply late(200, R"({"late":true})");
    late.bodyDelay = 700ms;
    server.script({late});
    EXPECT_EQ(client.get("/x"), Json({{"late", true}}));
    EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(ApiClientTest, AnAnswerTricklingBelowTheSpeedFloorTimesOutOnce)
{
    tilva::testing::FixedAnswerServer trickling;
    trickling.trickle(2s);
    // The third option is the window over which speed is judged. One byte every 2 seconds leaves a
    // window of 1 second without a byte, below the floor of 1 octet/s.
    ApiClient client{at(trickling.url()), store(), ApiClient::Options{2000ms, 20ms, 1s}};
    const auto error = expectTransportError([&] { client.get("/api/sync"); });
    EXPECT_EQ(error.kind(), ApiTransportError::Kind::Timeout);
    EXPECT_STREQ(error.what(), "La réponse du serveur est trop lente : moins de 1 octet/s "
                               "pendant 1 s");
    // The server may have acted on a request whose answer had begun: it is not sent again.
    EXPECT_EQ(trickling.gets(), 1);
}

TEST_F(ApiClientTest, NoServerListeningRaisesTheNetworkFailure)
{
    ApiClient client{at("http://127.0.0.1:" + std::to_string(unusedPort())), store(),
                     ApiClient::Options{2000ms, 20ms}};
    const auto error = expectTransportError([&] { client.get("/api/sync"); });
    EXPECT_EQ(error.kind(), ApiTransportError::Kind::Network);
    EXPECT_FALSE(std::string(error.what()).empty());
}

// Another attempt is worth it when the server may answer next time; a port where nothing
// listens answers at once that it never will, and the user would wait for nothing.
TEST_F(ApiClientTest, OnlyFailuresThatMayPassAreRetried)
{
    RawServer hangsUp(""); // takes the request and closes without a word
    struct Case
    {
        const char *name;
        std::string url;
        ApiTransportError::Kind kind;
        bool refused;
        int attempts;
    };
    // Kind alone does not decide on a retry: the first two rows are both Network, but a refused
    // connection ends after one attempt while a dropped one uses them all.
    const Case cases[] = {
        {"nothing listens on the port", "http://127.0.0.1:" + std::to_string(unusedPort()),
         ApiTransportError::Kind::Network, true, 1},
        {"the server hangs up without an answer", hangsUp.url(), ApiTransportError::Kind::Network,
         false, 1 + ApiClient::MAX_RETRIES},
        {"the server never answers", server.url(), ApiTransportError::Kind::Timeout, false,
         1 + ApiClient::MAX_RETRIES},
    };
    server.script({Reply::held()});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ApiClient client{at(c.url), store(), ApiClient::Options{200ms, 0ms}};
        const auto error = expectTransportError([&] { client.get("/api/sync"); });
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.refused(), c.refused);
        EXPECT_EQ(error.attempts(), c.attempts);
    }
    // The attempts counted by the client are those the server received.
    const auto attempts = static_cast<size_t>(1 + ApiClient::MAX_RETRIES);
    // A client that times out can return before the server has recorded its last request, so the
    // count is awaited before it is compared. Just the third case reaches this server.
    EXPECT_TRUE(server.waitForRequests(attempts));
    EXPECT_EQ(server.received().size(), attempts);
}

TEST_F(ApiClientTest, CancelAbortsARunningRequestWithoutRetrying)
{
    // The full time limit: only cancel() can end this quickly.
    ApiClient client{at(server.url()), store()};
    server.script({Reply::held(), {200, R"({"ok":1})"}});
    auto call = std::async(std::launch::async, [&] { return client.get("/api/sync"); });
    // Without this wait, cancel() might run before the request was sent, and the test would not
    // show a running one being stopped.
    ASSERT_TRUE(server.waitForRequests(1));
    client.cancel();
    const auto error = expectTransportError([&] { call.get(); });
    EXPECT_EQ(error.kind(), ApiTransportError::Kind::Cancelled);
    EXPECT_EQ(server.received().size(), 1u);

    // The cancelled state lasts: a later call fails at once and sends nothing, until resume()
    // lifts it. The request after that is the second the server sees, so it gets the second
    // scripted reply.
    const auto refused = expectTransportError([&] { client.get("/api/sync"); });
    EXPECT_EQ(refused.kind(), ApiTransportError::Kind::Cancelled);
    EXPECT_EQ(server.received().size(), 1u);

    client.resume();
    EXPECT_EQ(client.get("/api/sync"), Json({{"ok", 1}}));
}

TEST_F(ApiClientTest, CancelInterruptsTheWaitBeforeARetry)
{
    // A pause of 60 seconds makes it plain if cancel() fails to cut it short, since the call would
    // not return before the pause ended.
    ApiClient client{at(server.url()), store(), ApiClient::Options{2000ms, 60s}};
    server.script({{500, "{}"}});
    auto call = std::async(std::launch::async, [&] { return client.get("/x"); });
    ASSERT_TRUE(server.waitForRequests(1));
    client.cancel();
    const auto error = expectTransportError([&] { call.get(); });
    EXPECT_EQ(error.kind(), ApiTransportError::Kind::Cancelled);
}

TEST_F(ApiClientTest, OverlappingCallsFromSeveralThreads)
{
    server.script({{200, R"({"n":1})"}});
    std::vector<std::future<Json>> calls;
    for (int i = 0; i < 8; ++i) {
        // The launch policy forces real threads; the default could run the calls one by one inside
        // get(). They share one client, and get() on a future rethrows whatever its call raised.
        calls.push_back(std::async(std::launch::async, [&] { return fast.get("/x"); }));
    }
    for (auto &call : calls) {
        EXPECT_EQ(call.get(), Json({{"n", 1}}));
    }
    EXPECT_EQ(server.received().size(), 8u);
}

} // namespace
