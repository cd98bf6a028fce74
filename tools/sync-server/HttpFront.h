#pragma once

#include "StorePool.h"
#include "SyncApi.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tilva::syncserver {

// What the HTTP front lets a stranger cost it before and after authentication.
struct FrontLimits
{
    static constexpr std::size_t kMaxRequestLine = 8 * 1024;
    static constexpr std::size_t kMaxHeaderBlock = 16 * 1024;
    static constexpr std::size_t kMaxHeaders = 100;
    // Below this many bytes a second, counted over the time spent reading a request once past
    // the grace, a request is too slow to be a till's and its connection is closed.
    static constexpr std::size_t kLowSpeedFloor = 1024;
    static constexpr std::chrono::seconds kLowSpeedGrace{5};

    std::size_t maxBody = std::size_t{64} * 1024 * 1024;
    // A compressed push may open up to this much text.
    std::size_t maxInflated = std::size_t{128} * 1024 * 1024;
    std::chrono::milliseconds requestTimeout{30000};
    std::chrono::milliseconds idleTimeout{5000};
    int maxConnections = 1024;
    int maxConnectionsPerAddress = 32;
};

// The HTTP/1.1 server in front of the endpoints (Boost.Beast): one I/O thread reads and
// writes every connection within the limits, and the store's work runs on the bounded pool.
class HttpFront
{
public:
    // `tls` is null for plain HTTP.
    HttpFront(boost::asio::io_context &io, SyncApi &api, StorePool &pool, const FrontLimits &limits,
              boost::asio::ssl::context *tls);

    // Binds and starts accepting; answers the port, or 0 when it cannot listen there.
    int listen(const std::string &host, int port);
    // Stops accepting; the connections end with the I/O context.
    void stop();

    // The connections open, in all and per address. Shared with the sessions, which may
    // outlive the front while the I/O context winds down.
    class Connections
    {
    public:
        Connections(int max, int perAddress);
        // False when either limit is reached; otherwise the connection counts until given back.
        bool take(const std::string &address);
        void giveBack(const std::string &address);

    private:
        std::mutex mutex_;
        int max_;
        int perAddress_;
        int open_ = 0;
        std::unordered_map<std::string, int> byAddress_;
    };

    // The place of one open connection, given back when the connection ends.
    class Slot
    {
    public:
        Slot(std::shared_ptr<Connections> connections, std::string address);
        ~Slot();
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;

    private:
        std::shared_ptr<Connections> connections_;
        std::string address_;
    };

private:
    void accept();

    boost::asio::io_context &io_;
    SyncApi &api_;
    StorePool &pool_;
    FrontLimits limits_;
    boost::asio::ssl::context *tls_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;
    std::shared_ptr<Connections> connections_;
};

// Sets the protocol versions and suites the server offers: TLS 1.2 and 1.3 only, and for 1.2
// only suites with forward secrecy (ECDHE) and authenticated encryption (GCM, ChaCha20).
void restrictTls(boost::asio::ssl::context &context);

} // namespace tilva::syncserver
