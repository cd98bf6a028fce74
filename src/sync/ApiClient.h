#pragma once

#include "common/Json.h"
#include "storage/LocalStorage.h"
#include "sync/ApiError.h"
#include "sync/ApiTransportError.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tilva::sync {

// Header fields in the order they are sent or were received; names compare without case.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct RequestOptions
{
    std::string method = "GET";
    // The request body as sent; absent means no body at all.
    std::optional<std::string> body;
    // Added over the client's own headers; the caller's value wins for the same name.
    HttpHeaders headers;
};

struct ApiResponse
{
    long status = 0;
    std::string statusText;
    HttpHeaders headers;
    std::string body;

    bool ok() const { return status >= 200 && status < 300; }
    // The first value of a header, by name without case; empty when absent.
    std::string header(const std::string &name) const;
};

// The one way to the remote service: JSON over HTTP with a time limit per attempt and a fixed
// number of retries for server errors, time-outs and network failures; a connection refused at
// once is not retried. Calls block (run them off the GUI thread), may overlap on one instance
// from several threads, and never write to the log.
class ApiClient final
{
public:
    static constexpr int DEFAULT_TIMEOUT = 10000; // ms, from sending until status and headers
    static constexpr int MAX_RETRIES = 3;         // further attempts after the first
    static constexpr int RETRY_DELAY = 1000;      // ms, before each further attempt
    static constexpr const char *kDefaultBaseUrl = "http://localhost:3001";
    // The till's token for the sync service, in the local key-value store.
    static constexpr const char *kSyncTokenKey = storage::LocalStorage::kTillTokenKey;
    // The message of a 401 or 403 answer of the sync endpoint, whatever the service said.
    static constexpr const char *kAccessDeniedMessage
        = "accès refusé par le serveur de synchronisation";
    // Lists and objects nest at most this deep in an answer (the root is level 1), the limit
    // the sync server applies to what it receives.
    static constexpr int kMaxAnswerDepth = 64;

    // Once the headers are in, an answer that trickles slower than this for that long is
    // abandoned: the time limit stops at the headers, and a body could otherwise take forever.
    static constexpr long kLowSpeedLimit = 1; // bytes per second
    static constexpr int kLowSpeedTime = 30;  // seconds

    struct Options
    {
        std::chrono::milliseconds timeout{DEFAULT_TIMEOUT};
        std::chrono::milliseconds retryDelay{RETRY_DELAY};
        std::chrono::seconds lowSpeedTime{kLowSpeedTime};
    };

    // Where the service is and how it is reached; the host fills it from the workspace.
    struct Endpoint
    {
        std::string baseUrl = kDefaultBaseUrl;
        // A private authority to verify an https:// service with; empty: the system's.
        std::string caFile;
        // The user's own proxy exceptions, added to the loopback addresses.
        std::string noProxy;
    };

    // The session and the till's token are read from `store` at each request.
    ApiClient(Endpoint endpoint, storage::LocalStorage store);
    ApiClient(Endpoint endpoint, storage::LocalStorage store, Options options);
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    // The parsed body of a 2xx answer. Throws ApiError for any other final status,
    // ApiTransportError when no answer came, nlohmann::json::parse_error when a 2xx body
    // (empty included) is not JSON, and std::runtime_error when it nests deeper than
    // kMaxAnswerDepth.
    Json get(const std::string &path);
    // A null body sends no request body.
    Json post(const std::string &path, const Json &body = Json());
    Json put(const std::string &path, const Json &body = Json());
    // DELETE; the body of a 2xx answer is not looked at.
    void del(const std::string &path);

    // Sends with retries and gives back the last answer received, whatever its status.
    // Throws ApiTransportError when the last attempt got no answer.
    ApiResponse fetchWithRetry(const std::string &path, const RequestOptions &options,
                               int retriesLeft = MAX_RETRIES);

    // The stored session record, or null when absent or not JSON.
    Json getSession() const;
    // The till's stored token; nullopt when absent, empty or unreadable. Sent as "Bearer"
    // when the session carries no token of its own.
    std::optional<std::string> getSyncToken() const;
    // The address of a path: used as given when it begins with "http", otherwise appended
    // to the endpoint's base address (trailing slashes dropped).
    std::string resolveUrl(const std::string &path) const;

    // Waits that long; returns early when the client is cancelled.
    void delay(std::chrono::milliseconds duration);

    // Aborts every running request and retry wait of this client within a fraction of a
    // second, and makes later requests fail at once, with ApiTransportError::Kind::Cancelled,
    // until resume() is called. Safe from any thread.
    void cancel();
    void resume();

    const Options &options() const { return options_; }
    const Endpoint &endpoint() const { return endpoint_; }

private:
    ApiResponse send(const std::string &url, const RequestOptions &options);
    Json request(const std::string &method, const std::string &path, const Json &body,
                 const char *fallbackMessage, bool parseBody);

    Endpoint endpoint_;
    storage::LocalStorage store_;
    Options options_;
    std::atomic<bool> cancelled_{false};
    std::mutex delayMutex_;
    std::condition_variable delayWake_;
};

} // namespace tilva::sync
