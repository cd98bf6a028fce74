#include "RawHttpClient.h"

#include <boost/beast/http/parser.hpp>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tilva::testing {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

RawHttpClient::RawHttpClient(int port, const std::string &source)
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in from{};
    from.sin_family = AF_INET;
    if (inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1
        || (ntohl(from.sin_addr.s_addr) >> 24) != 127) {
        throw std::runtime_error("not a loopback address: " + source);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
        || connect(fd_, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        close(fd_);
        throw std::runtime_error("cannot connect from " + source);
    }
}

RawHttpClient::~RawHttpClient()
{
    close(fd_);
}

bool RawHttpClient::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<RawHttpClient::Response> RawHttpClient::read(std::chrono::seconds limit)
{
    namespace http = boost::beast::http;
    const auto deadline = Clock::now() + limit;
    http::response_parser<http::string_body> parser;
    parser.body_limit(std::uint64_t{1} << 32);
    while (true) {
        boost::beast::error_code ec;
        while (!pending_.empty() && !parser.is_done()) {
            const auto used = parser.put(boost::asio::buffer(pending_), ec);
            pending_.erase(0, used);
            if (ec == http::error::need_more || used == 0) {
                break;
            }
            if (ec) {
                return std::nullopt;
            }
        }
        if (parser.is_done()) {
            return parser.release();
        }
        pollfd pfd{fd_, POLLIN, 0};
        if (poll(&pfd, 1, remainingMs(deadline)) <= 0) {
            return std::nullopt;
        }
        char buffer[16384];
        const auto n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

bool RawHttpClient::closesWithin(std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (remainingMs(deadline) > 0) {
        pollfd pfd{fd_, POLLIN, 0};
        if (poll(&pfd, 1, remainingMs(deadline)) <= 0) {
            return false;
        }
        char buffer[16384];
        const auto n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return true;
        }
    }
    return false;
}

} // namespace tilva::testing
