/*
 * Listens on one address, accepts connections and turns each into a session, within a total limit
 * and a limit per client address. One accept is pending at a time, and its handler starts the
 * next. A place is taken before the session starts and travels with it as a Slot, whose destructor
 * gives it back, so the counts follow the sessions' lifetimes. The TLS settings for a context are
 * made here too.
 */
#include "HttpFront.h"

#include "HttpSession.h"

#include <common/Logger.h>

#include <boost/asio/ip/address.hpp>

#include <openssl/ssl.h>

#include <stdexcept>

namespace tilva::syncserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// After the system refuses a connection (no descriptor left), accepting again at once would
// spin: the next attempt waits this long.
constexpr std::chrono::milliseconds kAcceptRetry{50};

} // namespace

HttpFront::Connections::Connections(int max, int perAddress)
    : max_(max)
    , perAddress_(perAddress)
{}

bool HttpFront::Connections::take(const std::string &address)
{
    std::lock_guard lock(mutex_);
    // The lookup creates an entry at zero for a new address. When the total limit refuses it, the
    // entry is erased again, so that refused addresses do not pile up in the map.
    auto &count = byAddress_[address];
    if (open_ >= max_ || count >= perAddress_) {
        if (count == 0) {
            byAddress_.erase(address);
        }
        return false;
    }
    ++count;
    ++open_;
    return true;
}

void HttpFront::Connections::giveBack(const std::string &address)
{
    std::lock_guard lock(mutex_);
    const auto it = byAddress_.find(address);
    // The entry goes with the address's last connection, so the map holds only addresses that have
    // one open.
    if (it != byAddress_.end() && --it->second <= 0) {
        byAddress_.erase(it);
    }
    --open_;
}

HttpFront::Slot::Slot(std::shared_ptr<Connections> connections, std::string address)
    : connections_(std::move(connections))
    , address_(std::move(address))
{}

HttpFront::Slot::~Slot()
{
    connections_->giveBack(address_);
}

// The limits are copied, but the I/O context, the API, the pool and the TLS context are only
// referred to and must outlive the front.
HttpFront::HttpFront(asio::io_context &io, SyncApi &api, StorePool &pool, const FrontLimits &limits,
                     asio::ssl::context *tls)
    : io_(io)
    , api_(api)
    , pool_(pool)
    , limits_(limits)
    , tls_(tls)
    , acceptor_(io)
    , retry_(io)
    , connections_(
          std::make_shared<Connections>(limits.maxConnections, limits.maxConnectionsPerAddress))
{}

int HttpFront::listen(const std::string &host, int port)
{
    boost::system::error_code ec;
    tcp::resolver resolver(io_);
    const auto endpoints = resolver.resolve(
        host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || endpoints.empty()) {
        return 0;
    }
    // Only the first address the name resolves to is tried. Each step below runs only if the one
    // before it succeeded, so ec holds the first error.
    const tcp::endpoint endpoint = *endpoints.begin();
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) {
        // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
        acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        acceptor_.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        acceptor_.close(ec);
        return 0;
    }
    accept();
    // Asked of the socket rather than taken from the argument: with port 0 the system picks a free
    // one.
    return acceptor_.local_endpoint().port();
}

void HttpFront::stop()
{
    boost::system::error_code ec;
    acceptor_.close(ec);
    retry_.cancel();
}

void HttpFront::accept()
{
    acceptor_.async_accept([this](const boost::system::error_code &ec, tcp::socket socket) {
        // An accept may have succeeded just before stop() closed the acceptor, with its handler
        // still queued; is_open() catches that case, which the error code does not show.
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) {
            return;
        }
        if (ec) {
            common::logger().error("Connexion refusée par le système", ec.message());
            retry_.expires_after(kAcceptRetry);
            retry_.async_wait([this](const boost::system::error_code &waited) {
                // When stop() cancels the wait, it ends with an error and accepting does not
                // resume.
                if (!waited) {
                    accept();
                }
            });
            return;
        }
        boost::system::error_code peerError;
        const auto peer = socket.remote_endpoint(peerError);
        if (!peerError) {
            auto address = peer.address();
            // An IPv4 client of a dual-stack socket counts under its IPv4 address.
            if (address.is_v6() && address.to_v6().is_v4_mapped()) {
                address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
            }
            const auto text = address.to_string();
            // Beyond the limits the connection is closed at once, before reading anything.
            if (connections_->take(text)) {
                // The Slot must carry the very text given to take(), or giveBack() would not find
                // the entry to count down.
                startSession(std::move(socket), SessionContext{api_, pool_, limits_}, tls_,
                             std::make_unique<Slot>(connections_, text));
            }
        }
        accept();
    });
}

// Throws when OpenSSL refuses a setting, so the caller does not go on with a half-restricted
// context. TLS 1.2 suites and TLS 1.3 suites are set by separate calls, and the 1.2 list names
// ECDSA and RSA variants so that either kind of certificate works.
void restrictTls(asio::ssl::context &context)
{
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2
                        | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1
                        | asio::ssl::context::no_tlsv1_1 | asio::ssl::context::no_compression
                        | asio::ssl::context::single_dh_use);
    SSL_CTX *ctx = context.native_handle();
    SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
    const bool set
        = SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1
          && SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) == 1
          && SSL_CTX_set_cipher_list(ctx, "ECDHE-ECDSA-AES128-GCM-SHA256:"
                                          "ECDHE-RSA-AES128-GCM-SHA256:"
                                          "ECDHE-ECDSA-AES256-GCM-SHA384:"
                                          "ECDHE-RSA-AES256-GCM-SHA384:"
                                          "ECDHE-ECDSA-CHACHA20-POLY1305:"
                                          "ECDHE-RSA-CHACHA20-POLY1305")
                 == 1
          && SSL_CTX_set_ciphersuites(ctx, "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:"
                                           "TLS_CHACHA20_POLY1305_SHA256")
                 == 1;
    if (!set) {
        throw std::runtime_error("Réglage TLS refusé par OpenSSL");
    }
}

} // namespace tilva::syncserver
