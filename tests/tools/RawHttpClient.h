#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tilva::testing {

// One TCP connection to a loopback server that sends bytes exactly as given, malformed or
// cut anywhere, and reads the answers one by one (Boost.Beast's parser reads them). Every
// wait is bounded.
class RawHttpClient
{
public:
    using Response = boost::beast::http::response<boost::beast::http::string_body>;

    // Connects from `source`, a loopback address (127.0.0.0/8), to 127.0.0.1:`port`.
    explicit RawHttpClient(int port, const std::string &source = "127.0.0.1");
    ~RawHttpClient();
    RawHttpClient(const RawHttpClient &) = delete;
    RawHttpClient &operator=(const RawHttpClient &) = delete;

    // False once the server has closed or reset the connection.
    bool send(std::string_view bytes);
    // The next answer; nullopt when the connection ends first or nothing whole comes in time.
    std::optional<Response> read(std::chrono::seconds limit = std::chrono::seconds(10));
    // True when the server closes the connection within `limit` (anything it sends is read).
    bool closesWithin(std::chrono::seconds limit);
    // The descriptor, for poll().
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::string pending_;
};

} // namespace tilva::testing
