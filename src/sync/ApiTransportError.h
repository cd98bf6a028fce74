#pragma once

#include <stdexcept>
#include <string>

namespace tilva::sync {

// A request that got no usable answer: the server could not be reached or broke the transfer,
// no answer arrived within the time limit, the request was cancelled, or it could not be made
// at all (a malformed address). Distinct from ApiError, which is an answer with an error status.
class ApiTransportError : public std::runtime_error
{
public:
    enum class Kind {
        Network,   // no connection, refused connection, broken transfer
        Timeout,   // no status and headers within the attempt's time limit
        Cancelled, // ApiClient::cancel() was called
        Invalid,   // the request cannot be made (malformed address, unsupported scheme, ...)
    };

    ApiTransportError(Kind kind, const std::string &message, int curlCode = 0,
                      bool afterHeaders = false);

    Kind kind() const { return kind_; }
    // The libcurl result code behind a Network or Invalid failure, 0 otherwise.
    int curlCode() const { return curlCode_; }
    // The answer's status and headers had arrived when the transfer broke.
    bool afterHeaders() const { return afterHeaders_; }
    // Whether the request may be sent again: a network failure or a timeout before any answer.
    // Once an answer has begun the server may have acted on the request, so it is not resent.
    bool retryable() const
    {
        return !afterHeaders_ && (kind_ == Kind::Network || kind_ == Kind::Timeout);
    }

private:
    Kind kind_;
    int curlCode_;
    bool afterHeaders_;
};

} // namespace tilva::sync
