/*
 * Sends JSON requests to the service over libcurl and turns the outcome into a Json value or an
 * exception. `get`, `post`, `put` and `del` go through `request`, which hands the call to
 * `fetchWithRetry`; that calls `send` once per attempt and waits in `delay` between attempts.
 * `send` takes its headers from `buildHeaderList`, and libcurl fills a `Transfer` through
 * `onHeader` and `onBody` while a loop watches the deadline and `cancelled_`. That flag stays set
 * after `cancel`, so later calls fail until `resume` clears it.
 */
#include "sync/ApiClient.h"

#include "storage/LocalStorage.h"
#include "sync/JsonDepth.h"
#include "sync/RecordKinds.h"
#include "sync/ServerText.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tilva::sync {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a running transfer looks at the deadline and the cancellation flag.
constexpr milliseconds kPollSlice{50};
// Past this many redirects libcurl gives up with CURLE_TOO_MANY_REDIRECTS, which
// `isInvalidRequest` counts as a fault of the request.
constexpr long kMaxRedirects = 20;

// The sizes are compared first because `std::equal` reads as many characters of `b` as `a` has.
// The casts are needed since `tolower` is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x))
                      == std::tolower(static_cast<unsigned char>(y));
           });
}

// The result points into the given text and must not outlive it. Text made of blanks alone gives
// an empty view, which is how `onHeader` recognises the line that ends the headers.
std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Replaces the value in place when the name exists in any letter case, so a header set twice goes
// out once, with the last value and the first spelling.
void setHeader(HttpHeaders &headers, const std::string &name, const std::string &value)
{
    const auto it = std::find_if(headers.begin(), headers.end(),
                                 [&](const auto &entry) { return iequals(entry.first, name); });
    if (it != headers.end()) {
        it->second = value;
    } else {
        headers.emplace_back(name, value);
    }
}

// A line break inside a name or value would end the header early and turn the rest into another
// line of the request.
bool hasLineBreak(const std::string &text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

struct CurlEasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct CurlMultiDeleter
{
    void operator()(CURLM *handle) const { curl_multi_cleanup(handle); }
};
struct CurlListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, CurlEasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, CurlMultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, CurlListDeleter>;

// What one attempt has received so far.
struct Transfer
{
    ApiResponse response;
    // A redirect status without a Location header cannot be followed, so its answer is the final
    // one.
    bool hasLocation = false;
    // The final answer's status line and headers are complete; the time limit stops here.
    bool headersDone = false;
};

bool isFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// libcurl calls this with one complete header line at a time, the status line and the closing
// blank line included. The full length must be returned, as any other value aborts the transfer.
size_t onHeader(char *data, size_t size, size_t count, void *userData)
{
    auto &transfer = *static_cast<Transfer *>(userData);
    const size_t length = size * count;
    const std::string_view line = trim(std::string_view(data, length));
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim answer or a redirect came before; start over.
        transfer.response.headers.clear();
        transfer.hasLocation = false;
        // "HTTP/1.1 404 Not Found" gives status 404 and the text "Not Found"; "HTTP/2 200" has no
        // second space and leaves the text empty.
        const auto firstSpace = line.find(' ');
        const std::string_view rest = firstSpace == std::string_view::npos
                                          ? std::string_view()
                                          : line.substr(firstSpace + 1);
        const auto secondSpace = rest.find(' ');
        transfer.response.status
            = std::strtol(std::string(rest.substr(0, secondSpace)).c_str(), nullptr, 10);
        transfer.response.statusText = secondSpace == std::string_view::npos
                                           ? std::string()
                                           : std::string(trim(rest.substr(secondSpace)));
    } else if (line.empty()) {
        // A blank line closes one block of headers, not always the last. After a 100, or a 302
        // with a Location, another block follows and the deadline must keep running; a 200 or a
        // 404 ends the wait.
        const long status = transfer.response.status;
        const bool interim = status >= 100 && status < 200;
        const bool redirected = isFollowedRedirect(status) && transfer.hasLocation;
        if (!interim && !redirected) {
            transfer.headersDone = true;
        }
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // The split is at the first colon, so a value that contains colons itself stays whole.
        const std::string name(trim(line.substr(0, colon)));
        if (iequals(name, "location")) {
            transfer.hasLocation = true;
        }
        transfer.response.headers.emplace_back(name, std::string(trim(line.substr(colon + 1))));
    }
    return length;
}

// A body arrives in several pieces, hence the append. Returning fewer bytes than were given would
// make libcurl abort.
size_t onBody(char *data, size_t size, size_t count, void *userData)
{
    auto &transfer = *static_cast<Transfer *>(userData);
    transfer.response.body.append(data, size * count);
    return size * count;
}

// Failures that another attempt cannot mend: the request itself is wrong.
bool isInvalidRequest(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_OUT_OF_MEMORY:
        return true;
    default:
        return false;
    }
}

// The buffer holds the more precise message of this transfer when libcurl wrote one; otherwise the
// general text for the code is used. `send` clears the buffer at its declaration, so the first
// character can be tested.
std::string describe(CURLcode code, const char *errorBuffer)
{
    return errorBuffer[0] != '\0' ? std::string(errorBuffer)
                                  : std::string(curl_easy_strerror(code));
}

// libcurl's process-wide set-up, made before the first transfer rather than left to
// curl_easy_init, which would make it on whichever thread asks first. A failure is not kept:
// the next request tries again.
void initialiseCurl()
{
    // The mutex is held during the set-up itself, so a second thread waits until it is finished
    // and does not start a transfer halfway through.
    static std::mutex mutex;
    static bool initialised = false;
    std::lock_guard lock(mutex);
    if (initialised) {
        return;
    }
    const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) {
        throw ApiTransportError(
            ApiTransportError::Kind::Invalid,
            std::string("Initialisation de la bibliothèque réseau impossible : ")
                + curl_easy_strerror(code));
    }
    initialised = true;
}

std::string timeoutMessage(milliseconds timeout)
{
    return "Le serveur n'a pas répondu dans le délai de " + std::to_string(timeout.count()) + " ms";
}

std::string slowAnswerMessage(std::chrono::seconds window)
{
    return "La réponse du serveur est trop lente : moins de "
           + std::to_string(ApiClient::kLowSpeedLimit) + " octet/s pendant "
           + std::to_string(window.count()) + " s";
}

// A proxy has no business between the workstation and a service on its own loopback; the
// user's own exceptions still apply.
std::string loopbackNoProxy(const std::string &userExceptions)
{
    std::string hosts = "localhost,127.0.0.1,::1";
    if (!userExceptions.empty()) {
        hosts += ',';
        hosts += userExceptions;
    }
    return hosts;
}

HeaderList buildHeaderList(const RequestOptions &options, const Json &session,
                           const std::optional<std::string> &tillToken)
{
    // The protocol goes with every request: a server refuses the pushes of a till that does
    // not name it once its shop uses kinds the first protocol lacks.
    HttpHeaders headers{{"Content-Type", "application/json"},
                        {kProtocolHeader, std::to_string(kProtocol)}};
    // The caller's headers come after the defaults and may replace them, Content-Type for example.
    for (const auto &[name, value] : options.headers) {
        setHeader(headers, name, value);
    }
    // The session's token comes first, then the till's. Either replaces an Authorization header
    // given in the options, which goes out only when both tokens are missing.
    bool sessionToken = false;
    if (session.is_object()) {
        const auto token = session.find("token");
        if (token != session.end() && token->is_string() && !token->get<std::string>().empty()) {
            setHeader(headers, "Authorization", "Bearer " + token->get<std::string>());
            sessionToken = true;
        }
    }
    // The till's own token, set with "tilva sync-token", when the session brings none.
    if (!sessionToken) {
        if (tillToken) {
            setHeader(headers, "Authorization", "Bearer " + *tillToken);
        }
    }
    // Waiting for "100 Continue" would only delay large pushes.
    setHeader(headers, "Expect", "");

    // The list stays a raw pointer while it grows, so both throws below must free it first;
    // ownership passes to `HeaderList` at the end.
    curl_slist *list = nullptr;
    // An empty Expect keeps the "Name:" form, which makes libcurl leave that header out; other
    // empty headers are sent.
    for (const auto &[name, value] : headers) {
        if (name.empty() || hasLineBreak(name) || hasLineBreak(value)
            || name.find(':') != std::string::npos) {
            curl_slist_free_all(list);
            throw ApiTransportError(ApiTransportError::Kind::Invalid,
                                    "En-tête de requête invalide: " + name);
        }
        // "Name:" would remove a header; "Name;" sends it with an empty value.
        const std::string field
            = value.empty() && !iequals(name, "Expect") ? name + ";" : name + ": " + value;
        // libcurl copies the text, so `field` may go at the end of the turn. On failure it returns
        // null and leaves the old list in place, which is why the result is kept apart until
        // checked.
        curl_slist *grown = curl_slist_append(list, field.c_str());
        if (!grown) {
            curl_slist_free_all(list);
            throw ApiTransportError(ApiTransportError::Kind::Invalid,
                                    "Mémoire insuffisante pour la requête");
        }
        list = grown;
    }
    return HeaderList(list);
}

} // namespace

// Letter case is ignored and the first match wins when a header is repeated. A missing header and
// an empty one both give an empty string.
std::string ApiResponse::header(const std::string &name) const
{
    for (const auto &[key, value] : headers) {
        if (iequals(key, name)) {
            return value;
        }
    }
    return {};
}

ApiClient::ApiClient(Endpoint endpoint, storage::LocalStorage store)
    : ApiClient(std::move(endpoint), std::move(store), Options{})
{}

ApiClient::ApiClient(Endpoint endpoint, storage::LocalStorage store, Options options)
    : endpoint_(std::move(endpoint))
    , store_(std::move(store))
    , options_(options)
{
    // Paths bring their own leading slash, so the base must end without one for `resolveUrl` to
    // join them.
    while (endpoint_.baseUrl.ends_with('/')) {
        endpoint_.baseUrl.pop_back();
    }
}

std::optional<std::string> ApiClient::getSyncToken() const
{
    try {
        auto token = store_.get(storage::LocalStorage::Key::TillToken);
        if (token && !token->empty()) {
            return token;
        }
    } catch (const std::exception &) {
        // An unreadable store holds no token.
    }
    return std::nullopt;
}

// A null Json stands for no session; `buildHeaderList` checks for an object before it looks for a
// token.
Json ApiClient::getSession() const
{
    try {
        return store_.session().value_or(Json(nullptr));
    } catch (const std::exception &) {
        // An unreadable store counts as no session, like unreadable text.
        return nullptr;
    }
}

// Any path that starts with "http" is taken as a complete address and bypasses the base. Other
// paths are appended with no separator added.
std::string ApiClient::resolveUrl(const std::string &path) const
{
    if (path.starts_with("http")) {
        return path;
    }
    return endpoint_.baseUrl + path;
}

// Returns early when `cancel` is called, and at once if it already was. It does not report which
// happened: `fetchWithRetry` checks the flag again before the next attempt.
void ApiClient::delay(milliseconds duration)
{
    std::unique_lock lock(delayMutex_);
    delayWake_.wait_for(lock, duration, [this] { return cancelled_.load(); });
}

void ApiClient::cancel()
{
    {
        // The flag is set under the mutex that `delay` waits on. Otherwise it could change between
        // the waiter's check and its sleep, and the notification would be lost.
        std::lock_guard lock(delayMutex_);
        cancelled_.store(true);
    }
    delayWake_.notify_all();
}

void ApiClient::resume()
{
    cancelled_.store(false);
}

// Makes one attempt. Any complete HTTP answer is returned, 404 and 500 included; an exception
// means that no complete answer was obtained.
ApiResponse ApiClient::send(const std::string &url, const RequestOptions &options)
{
    initialiseCurl();
    // libcurl keeps pointers to `transfer`, `errorBuffer` and the header list, so they are
    // declared before the handles and destroyed after them.
    Transfer transfer;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    HeaderList headers = buildHeaderList(options, getSession(), getSyncToken());

    EasyHandle easy(curl_easy_init());
    MultiHandle multi(curl_multi_init());
    if (!easy || !multi) {
        throw ApiTransportError(ApiTransportError::Kind::Invalid,
                                "Impossible de préparer la requête");
    }
    CURL *handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // An https:// service is verified with libcurl's defaults; a private authority may be
    // trusted instead of the system's.
    if (!endpoint_.caFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, endpoint_.caFile.c_str());
    }
    // Keeps libcurl from using signals for its timeouts, which would not suit a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options_.timeout.count()));
    // A transfer that stays below this rate for the whole window ends with
    // CURLE_OPERATION_TIMEDOUT. It is the limit that remains for a long body once the headers are
    // in and the deadline no longer counts.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(options_.lowSpeedTime.count()));
    const std::string noProxy = loopbackNoProxy(endpoint_.noProxy);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");

    // A GET without a body and a HEAD have their own libcurl modes; with NOBODY libcurl does not
    // wait for a body that a HEAD answer never has. Everything else sets its verb by name, and a
    // DELETE without a body sets nothing more.
    const bool sendsBody = options.body.has_value();
    if (options.method == "GET" && !sendsBody) {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else if (options.method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else {
        if (sendsBody || options.method == "POST" || options.method == "PUT"
            || options.method == "PATCH") {
            // POST and PUT without a body still say "Content-Length: 0", as browsers do.
            static const char empty[] = "";
            // The explicit size lets a body contain zero bytes. libcurl does not copy the data, so
            // `options.body` must stay unchanged until the transfer is over.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(sendsBody ? options.body->size() : 0));
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, sendsBody ? options.body->c_str() : empty);
        }
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, options.method.c_str());
    }

    curl_multi_add_handle(multi.get(), handle);
    // Declared after both handles, so on return or exception the easy handle is detached before
    // either is cleaned up.
    struct Detach
    {
        CURLM *multi;
        CURL *easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi.get(), handle};

    // Covers connection, redirects and the wait for the final headers together. The steady clock
    // keeps a change of the system time from moving it.
    const auto deadline = Clock::now() + options_.timeout;
    while (true) {
        int running = 0;
        // Does what can be done without blocking; the waiting happens in `curl_multi_poll` at the
        // end of the loop.
        const CURLMcode performed = curl_multi_perform(multi.get(), &running);
        if (performed != CURLM_OK) {
            throw ApiTransportError(ApiTransportError::Kind::Invalid,
                                    std::string("Requête impossible: ")
                                        + curl_multi_strerror(performed));
        }
        int queued = 0;
        // Finished transfers are handled before the cancellation flag and the deadline, so an
        // answer that has just completed is returned even if one of them is due.
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            const CURLcode result = message->data.result;
            if (result == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
                transfer.response.status = status;
                return std::move(transfer.response);
            }
            if (result == CURLE_OPERATION_TIMEDOUT) {
                // After the headers only the speed floor times out; the server may have acted
                // on the request by then, so it is not sent again.
                if (transfer.headersDone) {
                    throw ApiTransportError(ApiTransportError::Kind::Timeout,
                                            slowAnswerMessage(options_.lowSpeedTime), 0, true);
                }
                throw ApiTransportError(ApiTransportError::Kind::Timeout,
                                        timeoutMessage(options_.timeout));
            }
            if (isInvalidRequest(result)) {
                throw ApiTransportError(ApiTransportError::Kind::Invalid,
                                        "Requête impossible: " + describe(result, errorBuffer),
                                        result);
            }
            // The system's error number separates a refused connection from the other ways of
            // failing to connect. The error also carries whether the answer's headers had already
            // arrived.
            long osError = 0;
            curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
            const bool refused = result == CURLE_COULDNT_CONNECT && osError == ECONNREFUSED;
            throw ApiTransportError(ApiTransportError::Kind::Network,
                                    "Erreur réseau: " + describe(result, errorBuffer), result,
                                    transfer.headersDone, refused);
        }
        if (cancelled_.load()) {
            throw ApiTransportError(ApiTransportError::Kind::Cancelled, "Requête annulée");
        }
        // The wait is cut short near the deadline. With 200 ms left it is 50 ms; with 20.7 ms left
        // the cast gives 20 and the wait is 21 ms, the added one making up for the lost fraction
        // so the loop does not wake just before the deadline.
        milliseconds wait = kPollSlice;
        if (!transfer.headersDone) {
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (left <= milliseconds::zero()) {
                throw ApiTransportError(ApiTransportError::Kind::Timeout,
                                        timeoutMessage(options_.timeout));
            }
            wait = std::min(wait, left + milliseconds(1));
        }
        // Returns early on network activity, and also waits when libcurl has no socket open yet,
        // which keeps the loop from spinning.
        curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
}

// `retriesLeft` counts the attempts after the first, so 2 allows three sends. Server errors and
// transport failures draw on the same count. When it runs out, a 5xx answer is returned for the
// caller to judge, while a transport failure is thrown.
ApiResponse ApiClient::fetchWithRetry(const std::string &path, const RequestOptions &options,
                                      int retriesLeft)
{
    int attempts = 0;
    while (true) {
        // Checked on every turn, so a cancellation during the delay stops the call before another
        // request goes out.
        if (cancelled_.load()) {
            throw ApiTransportError(ApiTransportError::Kind::Cancelled, "Requête annulée");
        }
        ++attempts;
        try {
            ApiResponse response = send(resolveUrl(path), options);
            if (response.status >= 500 && retriesLeft > 0) {
                --retriesLeft;
                delay(options_.retryDelay);
                continue;
            }
            return response;
        } catch (ApiTransportError &error) {
            // The error is caught by reference and rethrown as the same object, so the number of
            // attempts set here reaches the caller.
            if (!error.retryable() || retriesLeft <= 0) {
                error.setAttempts(attempts);
                throw;
            }
        }
        // Reached only after a retryable transport failure; the 5xx branch does its own counting
        // and continues above.
        --retriesLeft;
        delay(options_.retryDelay);
    }
}

Json ApiClient::request(const std::string &method, const std::string &path, const Json &body,
                        const char *fallbackMessage, bool parseBody)
{
    RequestOptions options;
    options.method = method;
    // A null Json means no body at all, not the text "null".
    if (!body.is_null()) {
        options.body = body.dump();
    }
    const ApiResponse response = fetchWithRetry(path, options);
    // Nested values are copied, printed and destroyed recursively: text nested past the
    // limit could exhaust the stack, so it is refused before any tree is built.
    const bool tooDeep = nestsDeeperThan(response.body, kMaxAnswerDepth);
    // A body nested too deeply is treated here like one that is not JSON, so the HTTP status is
    // still reported.
    if (!response.ok()) {
        const Json details
            = tooDeep ? Json(Json::value_t::discarded) : Json::parse(response.body, nullptr, false);
        // The service's own words, from its JSON "error" text alone; they reach a toast and a
        // terminal, so never raw.
        std::string said;
        if (details.is_object()) {
            const auto error = details.find("error");
            if (error != details.end() && error->is_string()) {
                said = readableServerText(error->get<std::string>());
            }
        }
        // The sync service refuses a till it does not know, or a write beyond its business: our
        // words, and the service's reason beside them.
        if ((response.status == 401 || response.status == 403)
            && path.find("/api/sync") != std::string::npos) {
            throw ApiError(kAccessDeniedMessage, response.status, nullptr, said);
        }
        // The status text serves only when the body is not JSON. A 502 with an HTML page thus
        // gives "Bad Gateway", while a 400 whose JSON has no usable "error" gives the fallback
        // message.
        if (said.empty() && details.is_discarded()) {
            said = readableServerText(response.statusText);
        }
        throw ApiError(said.empty() ? std::string(fallbackMessage) : said, response.status);
    }
    // Leaves before any parsing, so a successful answer with an empty body is accepted.
    if (!parseBody) {
        return Json();
    }
    if (tooDeep) {
        throw std::runtime_error("Réponse du serveur refusée : données imbriquées sur plus de "
                                 + std::to_string(kMaxAnswerDepth) + " niveaux");
    }
    // Throws on text that is not valid JSON, an empty body included, so callers that ask for
    // parsing need a service that answers with JSON.
    return Json::parse(response.body);
}

Json ApiClient::get(const std::string &path)
{
    return request("GET", path, nullptr, "Erreur lors de la requête", true);
}

Json ApiClient::post(const std::string &path, const Json &body)
{
    return request("POST", path, body, "Erreur lors de la requête", true);
}

Json ApiClient::put(const std::string &path, const Json &body)
{
    return request("PUT", path, body, "Erreur lors de la requête", true);
}

// The answer's content is dropped, but a refusal or a transport failure still throws.
void ApiClient::del(const std::string &path)
{
    request("DELETE", path, nullptr, "Erreur lors de la suppression", false);
}

} // namespace tilva::sync
