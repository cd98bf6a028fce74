/*
 * Runs one HTTP connection from its first byte to its close, over plain TCP or TLS. Each request
 * goes through the same path: the header is parsed and checked, the token is judged on the store's
 * pool, the body is read, the push or pull runs on the pool, and the answer is written and logged;
 * then the next request starts or the connection closes. Only one of these steps is pending at a
 * time, and its handler owns the session through a shared_ptr. A handler that returns without
 * starting another step therefore ends the connection.
 */
#include "HttpSession.h"

#include "Gzip.h"
#include "PushReader.h"

#include <common/Time.h>

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <vector>

namespace tilva::syncserver {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using error_code = boost::system::error_code;
using Clock = std::chrono::steady_clock;

constexpr const char *kJsonType = "application/json; charset=utf-8";
constexpr std::size_t kReadChunk = 16 * 1024;
// A request that sends nothing for this long is given up even within its time limit.
constexpr std::chrono::seconds kStall{5};
// How long a refused sender may still send, read and thrown away, so that it reads the
// refusal instead of a reset connection.
constexpr std::chrono::seconds kLinger{2};
// The pace below which a reader of an answer is given up.
constexpr std::size_t kWriteFloor = 16 * 1024;

// Keeps each log line on one line: control bytes in text sent by the client, such as a newline,
// become "?". Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return out;
}

// Only %XX escapes are decoded; a "+" stays a "+", which a time with an offset such as "+02:00"
// needs. The length from curl keeps a decoded zero byte from cutting the text short. When curl
// refuses the text, it is returned as it came.
std::string percentDecoded(std::string_view text)
{
    int length = 0;
    char *decoded
        = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
    if (decoded == nullptr) {
        return std::string(text);
    }
    std::string out(decoded, static_cast<std::size_t>(length));
    curl_free(decoded);
    return out;
}

struct Target
{
    std::string path;
    std::optional<std::string> lastSyncTime;
};

// Splits a request target into its path, left undecoded, and the first lastSyncTime of its query;
// later ones are ignored. "/api/sync?a=1&lastSyncTime=2024-01-01T00%3A00%3A00Z" gives "/api/sync"
// and "2024-01-01T00:00:00Z". A name without "=" gives an empty string, which differs from no
// value at all.
Target splitTarget(std::string_view target)
{
    Target out;
    const auto question = target.find('?');
    out.path = std::string(target.substr(0, question));
    if (question == std::string_view::npos) {
        return out;
    }
    auto query = target.substr(question + 1);
    while (!out.lastSyncTime) {
        const auto amp = query.find('&');
        const auto pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        if (percentDecoded(pair.substr(0, eq)) == "lastSyncTime") {
            out.lastSyncTime
                = eq == std::string_view::npos ? "" : percentDecoded(pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return out;
}

// The first gzip or x-gzip entry decides. A weight made only of zeros and dots, such as "q=0" or
// "q=0.000", refuses gzip, while "q=0.5" accepts it. Without such an entry the answer stays
// uncompressed, even for "*".
bool acceptsGzip(const http::request<http::string_body> &req)
{
    for (const auto &[coding, params] : http::ext_list{req[http::field::accept_encoding]}) {
        if (!beast::iequals(coding, "gzip") && !beast::iequals(coding, "x-gzip")) {
            continue;
        }
        for (const auto &[name, value] : params) {
            if (beast::iequals(name, "q") && std::all_of(value.begin(), value.end(), [](char c) {
                    return c == '0' || c == '.';
                })) {
                return false;
            }
        }
        return true;
    }
    return false;
}

enum class BodyCoding { Identity, Compressed, Unknown };

// The whole header value must be one known coding: a list such as "gzip, deflate" is Unknown,
// which onHeader answers with 415.
BodyCoding bodyCoding(const http::request<http::string_body> &req)
{
    const auto coding = req[http::field::content_encoding];
    if (coding.empty() || beast::iequals(coding, "identity")) {
        return BodyCoding::Identity;
    }
    if (beast::iequals(coding, "gzip") || beast::iequals(coding, "x-gzip")
        || beast::iequals(coding, "deflate")) {
        return BodyCoding::Compressed;
    }
    return BodyCoding::Unknown;
}

template<typename Stream>
class Session : public std::enable_shared_from_this<Session<Stream>>
{
public:
    Session(Stream stream, const SessionContext &context, std::unique_ptr<HttpFront::Slot> slot)
        : stream_(std::move(stream))
        , context_(context)
        , slot_(std::move(slot))
        , buffer_(FrontLimits::kMaxRequestLine + FrontLimits::kMaxHeaderBlock + 2 * kReadChunk)
    {
        error_code ec;
        const auto peer = tcp().socket().remote_endpoint(ec);
        // This text is what the access check and the log see. Unlike the front's count, it keeps
        // the IPv6 form of an IPv4 client on a dual-stack socket. A peer already gone gives "?".
        address_ = ec ? "?" : peer.address().to_string();
    }

    // Must be called on a session already held by a shared_ptr, since shared_from_this() needs
    // one; the constructor could not do this work. A failed handshake starts nothing more, so the
    // session ends unanswered.
    void start()
    {
        if constexpr (kTls) {
            tcp().expires_after(context_.limits.requestTimeout);
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](const error_code &ec) {
                                        if (!ec) {
                                            self->nextRequest();
                                        }
                                    });
        } else {
            nextRequest();
        }
    }

private:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    // The deadlines belong to the TCP stream underneath, so both kinds of connection set them
    // through here.
    beast::tcp_stream &tcp() { return beast::get_lowest_layer(stream_); }

    void nextRequest()
    {
        // A Beast parser reads a single message, so each request gets a new one. The buffer is
        // kept: it may already hold the start of the next request from a client that does not wait
        // for answers, and that is parsed before any new read.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(FrontLimits::kMaxRequestLine
                                                         + FrontLimits::kMaxHeaderBlock));
        parser_->body_limit(context_.limits.maxBody);
        reading_ = {};
        received_ = 0;
        headerBytes_ = 0;
        headerHandled_ = false;
        gzipAnswer_ = false;
        method_.clear();
        target_.clear();
        started_ = buffer_.size() > 0;
        if (started_) {
            parse();
        } else {
            waitForBytes();
        }
    }

    // Before the first byte the idle timeout applies. After it, a read may last 5 s at most and
    // never longer than what is left of the request's time: with the default 30 s, 10 s already
    // spent reading allows 5 s, and 27 s allows 3 s.
    void waitForBytes()
    {
        auto expiry = std::chrono::duration_cast<Clock::duration>(context_.limits.idleTimeout);
        if (started_) {
            const auto left = context_.limits.requestTimeout - reading_;
            if (left <= Clock::duration::zero()) {
                return; // out of time: the connection closes with the session
            }
            expiry = std::min<Clock::duration>(left, kStall);
        }
        tcp().expires_after(expiry);
        readSince_ = Clock::now();
        stream_.async_read_some(buffer_.prepare(kReadChunk),
                                [self = this->shared_from_this()](
                                    const error_code &ec, std::size_t n) { self->onRead(ec, n); });
    }

    void onRead(const error_code &ec, std::size_t n)
    {
        // Only waiting within a request counts: neither the idle time before its first byte nor
        // the time spent on the store's pool is added.
        if (started_) {
            reading_ += Clock::now() - readSince_;
        }
        if (ec) {
            return; // closed, reset or out of time: nothing to answer to
        }
        buffer_.commit(n);
        received_ += n;
        started_ = true;
        const auto seconds = std::chrono::duration<double>(reading_).count();
        // After 10 s of reading, for example, fewer than 10240 bytes received ends the connection.
        if (reading_ > FrontLimits::kLowSpeedGrace
            && static_cast<double>(received_)
                   < static_cast<double>(FrontLimits::kLowSpeedFloor) * seconds) {
            return; // too slow to be a till: given up
        }
        parse();
    }

    // Feeds the buffered bytes to the parser. The first time the header is complete, it stops and
    // hands over to onHeader; no read is pending until onAdmitted resumes, and this holds the body
    // back during the token check. Otherwise it ends in onBody for a whole request, or in
    // waitForBytes for an unfinished one.
    void parse()
    {
        while (buffer_.size() > 0 && !parser_->is_done()) {
            error_code ec;
            const auto used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == http::error::need_more) {
                break;
            }
            if (ec) {
                refuseHeader(ec);
                return;
            }
            if (parser_->is_header_done() && !headerHandled_) {
                headerBytes_ += used;
                headerHandled_ = true;
                onHeader();
                return;
            }
            if (used == 0) {
                break;
            }
        }
        if (parser_->is_done()) {
            onBody();
        } else {
            waitForBytes();
        }
    }

    // A request refused before its header is whole leaves method_ and target_ empty, which the log
    // shows as "-".
    void refuseHeader(const error_code &ec)
    {
        if (ec == http::error::header_limit) {
            // The request line alone over its limit is 414; the header block, 431.
            const auto data = buffer_.data();
            const std::string_view text(static_cast<const char *>(data.data()),
                                        std::min(data.size(), FrontLimits::kMaxRequestLine + 2));
            if (text.find('\n') == std::string_view::npos) {
                answerAndClose(414, "Adresse de la requête trop longue");
            } else {
                answerAndClose(431, "En-têtes de la requête trop volumineux");
            }
        } else if (ec == http::error::body_limit) {
            // The header is whole: only its declared length was refused.
            method_ = std::string(parser_->get().method_string());
            target_ = std::string(parser_->get().target());
            answerAndClose(413, "Requête trop volumineuse (limite : "
                                    + std::to_string(context_.limits.maxBody) + " octets)");
        } else {
            answerAndClose(400, "Requête invalide");
        }
    }

    // Judges the header from the cheapest test up: sizes, then path and method, then body coding,
    // and only then the token, which needs the store. It also sets the fields that the later steps
    // read, so they need no reset in nextRequest.
    void onHeader()
    {
        auto &req = parser_->get();
        method_ = std::string(req.method_string());
        target_ = std::string(req.target());
        keepAlive_ = req.keep_alive();
        const std::size_t requestLine = method_.size() + target_.size() + 10;
        std::size_t fields = 0;
        std::vector<std::string> authorizations;
        std::optional<std::string_view> protocol;
        for (const auto &field : req) {
            ++fields;
            if (field.name() == http::field::authorization) {
                // Every Authorization field is copied, since the pool's worker uses them. The
                // protocol stays a view into the parser, as protocolOf reads it at once.
                authorizations.emplace_back(field.value());
            } else if (!protocol && beast::iequals(field.name_string(), sync::kProtocolHeader)) {
                protocol = std::string_view(field.value().data(), field.value().size());
            }
        }
        protocol_ = protocolOf(protocol);
        if (requestLine > FrontLimits::kMaxRequestLine) {
            answerAndClose(414, "Adresse de la requête trop longue");
            return;
        }
        if (fields > FrontLimits::kMaxHeaders
            || headerBytes_ > requestLine + FrontLimits::kMaxHeaderBlock) {
            answerAndClose(431, "En-têtes de la requête trop volumineux");
            return;
        }
        auto target = splitTarget(target_);
        const bool push = req.method() == http::verb::post;
        if (target.path != "/api/sync" || (!push && req.method() != http::verb::get)) {
            answerAndClose(404, "Ressource introuvable");
            return;
        }
        if (push && bodyCoding(req) == BodyCoding::Unknown) {
            answerAndClose(415, "Codage du corps de la requête non pris en charge");
            return;
        }
        compressed_ = push && bodyCoding(req) == BodyCoding::Compressed;
        gzipAnswer_ = !push && acceptsGzip(req);
        lastSyncTime_ = std::move(target.lastSyncTime);
        // The parser has already refused a declared length over maxBody, which bounds this
        // reservation. A compressed body is left out: its text goes into a buffer of its own,
        // where inflateBody leaves the padding.
        if (const auto length = parser_->content_length(); push && length && !compressed_) {
            // Room for the JSON reader's padding from the start, so that the body is read in
            // place.
            req.body().reserve(static_cast<std::size_t>(*length) + kPushPadding);
        }
        expectsContinue_ = beast::iequals(req[http::field::expect], "100-continue");

        // The token is checked before any body is read: a stranger's body is never kept.
        onStore(
            [authorizations = std::move(authorizations)](Session &session) {
                ApiAnswer refusal;
                auto access = session.context_.api.admit(session.address_, authorizations, refusal);
                return std::make_pair(std::move(access), std::move(refusal));
            },
            [](Session &session, auto result) { session.onAdmitted(std::move(result)); });
    }

    // Back on the I/O thread with the verdict. A GET, or a push without a body, is complete with
    // its header and goes straight on. For the others parse() takes up the body, starting with
    // bytes that arrived along with the header.
    void onAdmitted(std::pair<std::optional<AccessGate::Decision>, ApiAnswer> result)
    {
        if (!result.first) {
            send(std::move(result.second));
            return;
        }
        access_ = std::move(*result.first);
        if (parser_->is_done()) {
            onBody();
            return;
        }
        if (!expectsContinue_) {
            parse();
            return;
        }
        // A till sending a large push waits for this before sending its body.
        continue_.emplace(http::status::continue_, 11);
        tcp().expires_after(context_.limits.requestTimeout);
        http::async_write(stream_, *continue_,
                          [self = this->shared_from_this()](const error_code &ec, std::size_t) {
                              if (!ec) {
                                  self->parse();
                              }
                          });
    }

    // The body is moved into the work, so a large push is not copied. The parser itself stays,
    // because send() still asks it whether the request was read to its end.
    void onBody()
    {
        if (parser_->get().method() == http::verb::post) {
            onStore([body = std::move(parser_->get().body())](
                        Session &session) mutable { return session.pushAnswer(body); },
                    [](Session &session, ApiAnswer answer) { session.send(std::move(answer)); });
        } else {
            onStore([](Session &session) { return session.pullAnswer(); },
                    [](Session &session, ApiAnswer answer) { session.send(std::move(answer)); });
        }
    }

    // On a store worker.
    ApiAnswer pushAnswer(std::string &body)
    {
        if (!compressed_) {
            return context_.api.push(access_, body, protocol_);
        }
        bool tooLarge = false;
        auto inflated = inflateBody(body, context_.limits.maxInflated, kPushPadding, tooLarge);
        // Swapping with an empty string frees the compressed bytes before the JSON is read;
        // clear() would keep their memory.
        std::string().swap(body);
        // inflateBody answers nullopt in both failures, so the flag must be tested before the
        // result.
        if (tooLarge) {
            return errorAnswer(413, "Requête trop volumineuse une fois décompressée (limite : "
                                        + std::to_string(context_.limits.maxInflated) + " octets)");
        }
        if (!inflated) {
            return errorAnswer(400, "Corps de la requête illisible");
        }
        return context_.api.push(access_, *inflated, protocol_);
    }

    // On a store worker.
    ApiAnswer pullAnswer()
    {
        auto answer = context_.api.pull(access_, lastSyncTime_, protocol_);
        // Only a 200 is compressed; errors go out as plain JSON.
        if (gzipAnswer_ && answer.status == 200) {
            answer.body = gzip(answer.body);
            answer.headers.emplace_back("Content-Encoding", "gzip");
        } else {
            gzipAnswer_ = false;
        }
        return answer;
    }

    // Runs `work` on the store's pool, then `then(session, result)` back on the I/O thread;
    // a full pool is answered 503 at once.
    template<typename Work, typename Then>
    void onStore(Work work, Then then)
    {
        auto executor = stream_.get_executor();
        // The session is handed back to the I/O thread with the result, so that it always ends
        // there.
        const bool taken = context_.pool.tryRun(
            [self = this->shared_from_this(), work = std::move(work), then, executor]() mutable {
                auto result = work(*self);
                asio::post(executor, [self = std::move(self), result = std::move(result),
                                      then]() mutable { then(*self, std::move(result)); });
            });
        if (!taken) {
            auto busy = errorAnswer(503, "Serveur de synchronisation surchargé : réessayez dans"
                                         " quelques instants");
            busy.headers.emplace_back("Retry-After", "1");
            gzipAnswer_ = false;
            send(std::move(busy));
        }
    }

    void answerAndClose(int status, const std::string &message)
    {
        keepAlive_ = false;
        send(errorAnswer(status, message));
    }

    // The answer lives in res_ because the write refers to it until its handler runs. The version
    // is set before keep_alive, which depends on it to choose the Connection header, and
    // prepare_payload comes after the body to set its length.
    void send(ApiAnswer answer)
    {
        res_ = {};
        res_.version(11);
        res_.result(static_cast<unsigned>(answer.status));
        res_.set(http::field::content_type, kJsonType);
        for (const auto &[name, value] : answer.headers) {
            res_.insert(name, value);
        }
        // Set on GET answers whether compressed or not, so that a cache does not give a gzip body
        // to a client that cannot read it.
        if (method_ == "GET") {
            res_.set(http::field::vary, "Accept-Encoding");
        }
        res_.body() = std::move(answer.body);
        // A body left unread cannot be told from the next request.
        res_.keep_alive(keepAlive_ && parser_ && parser_->is_done());
        res_.prepare_payload();
        // The time allowed grows with the body: 1 MiB adds 64 s to the request timeout, which
        // makes 94 s with the default.
        const auto seconds = std::chrono::seconds(res_.body().size() / kWriteFloor);
        tcp().expires_after(context_.limits.requestTimeout + seconds);
        http::async_write(stream_, res_,
                          [self = this->shared_from_this()](const error_code &ec, std::size_t) {
                              self->onWritten(ec);
                          });
    }

    // The line is logged even when the write failed, and before res_ is cleared, since status and
    // size come from it. The size is that of the body as sent, after any compression.
    void onWritten(const error_code &ec)
    {
        const std::string line = common::toIso(common::now()) + " " + printable(address_) + " "
                                 + printable(method_.empty() ? "-" : method_) + " "
                                 + printable(target_.empty() ? "-" : target_) + " "
                                 + std::to_string(res_.result_int()) + " "
                                 + std::to_string(res_.body().size()) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        if (ec) {
            return;
        }
        if (res_.keep_alive()) {
            // Frees the answer's body now rather than keeping it through the idle wait.
            res_ = {};
            nextRequest();
            return;
        }
        close();
    }

    // Ends the connection after its last answer. What the client still sends for a while is
    // read and thrown away, so that its refusal is not lost to a reset.
    void close()
    {
        // The answer and the parser are freed first, as the connection may linger for 2 s. Over
        // TLS, the shutdown sends the closing alert and waits for the client's. Over plain TCP,
        // closing only the sending side tells the client that the answer is complete while reading
        // goes on.
        res_ = {};
        parser_.reset();
        tcp().expires_after(kLinger);
        if constexpr (kTls) {
            stream_.async_shutdown([self = this->shared_from_this()](const error_code &) {});
        } else {
            error_code ignored;
            tcp().socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
            buffer_.clear();
            drain();
        }
    }

    // The deadline set in close() is not renewed between reads, so even a client that keeps
    // sending is cut off after 2 s. Consuming the buffer each time keeps prepare() within its
    // maximum.
    void drain()
    {
        buffer_.consume(buffer_.size());
        stream_.async_read_some(
            buffer_.prepare(kReadChunk),
            [self = this->shared_from_this()](const error_code &ec, std::size_t) {
                if (!ec) {
                    self->drain();
                }
            });
    }

    Stream stream_;
    SessionContext context_;
    // Held only for its destructor, which gives the connection's place back when the session ends.
    std::unique_ptr<HttpFront::Slot> slot_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::empty_body>> continue_;
    http::response<http::string_body> res_;

    // The request being read.
    bool started_ = false;
    // Time spent waiting for this request's bytes, added up read by read; readSince_ marks the
    // start of the current read.
    Clock::duration reading_{};
    Clock::time_point readSince_;
    std::size_t received_ = 0;
    std::size_t headerBytes_ = 0;
    bool headerHandled_ = false;
    bool keepAlive_ = false;
    bool compressed_ = false;
    bool gzipAnswer_ = false;
    bool expectsContinue_ = false;
    std::string method_;
    std::string target_;
    std::optional<std::string> lastSyncTime_;
    int protocol_ = 1;
    AccessGate::Decision access_;
};

} // namespace

// Sends small answers without waiting to fill a packet, then starts a session of the kind that
// fits. The shared_ptr made here is temporary: after start(), the pending operation's handler
// alone keeps the session alive.
void startSession(asio::ip::tcp::socket socket, const SessionContext &context,
                  asio::ssl::context *tls, std::unique_ptr<HttpFront::Slot> slot)
{
    socket.set_option(asio::ip::tcp::no_delay(true));
    if (tls != nullptr) {
        using TlsStream = beast::ssl_stream<beast::tcp_stream>;
        std::make_shared<Session<TlsStream>>(TlsStream(beast::tcp_stream(std::move(socket)), *tls),
                                             context, std::move(slot))
            ->start();
    } else {
        std::make_shared<Session<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), context,
                                                     std::move(slot))
            ->start();
    }
}

} // namespace tilva::syncserver
