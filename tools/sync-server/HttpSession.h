#pragma once

#include "HttpFront.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <memory>

namespace tilva::syncserver {

// What every connection's session shares with the front.
struct SessionContext
{
    SyncApi &api;
    StorePool &pool;
    FrontLimits limits;
};

// Serves one accepted connection, over TLS when `tls` is given, until it closes; keeps `slot`
// for as long.
void startSession(boost::asio::ip::tcp::socket socket, const SessionContext &context,
                  boost::asio::ssl::context *tls, std::unique_ptr<HttpFront::Slot> slot);

} // namespace tilva::syncserver
