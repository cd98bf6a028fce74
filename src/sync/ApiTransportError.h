#pragma once

#include <exception>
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
                      bool afterHeaders = false, bool refused = false);

    Kind kind() const { return kind_; }
    // The libcurl result code behind a Network or Invalid failure, 0 otherwise.
    int curlCode() const { return curlCode_; }
    // The answer's status and headers had arrived when the transfer broke.
    bool afterHeaders() const { return afterHeaders_; }
    // The server's machine answered at once that nothing listens on the port.
    bool refused() const { return refused_; }
    // Whether the request may be sent again: a network failure or a timeout before any answer.
    // Once an answer has begun the server may have acted on the request, so it is not resent;
    // a refused connection would only be refused again, after the user has waited for nothing.
    bool retryable() const
    {
        return !afterHeaders_ && !refused_ && (kind_ == Kind::Network || kind_ == Kind::Timeout);
    }
    // How many times the request was sent before this failure was given up on.
    int attempts() const { return attempts_; }
    void setAttempts(int attempts) { attempts_ = attempts; }

private:
    Kind kind_;
    int curlCode_;
    bool afterHeaders_;
    bool refused_;
    int attempts_ = 1;
};

// "host:port" of an address such as "http://localhost:3001/api", the address itself when it
// has no such part.
std::string hostAndPort(const std::string &url);

// What a user reads for a failed exchange with the remote service at `serverUrl`, in plain
// French: "serveur injoignable (localhost:3001)", "délai dépassé", "réponse invalide du
// serveur", "accès refusé par le serveur de synchronisation (403) : Ce jeton ne permet pas
// d'écrire…" (the service's own reason after ours, when it gave one)... Empty when the failure
// is not the exchange's own (a refused record, a rule of ours): the caller keeps that
// failure's own text. The technical text is the log's, not the user's.
std::string plainReason(const std::exception_ptr &failure, const std::string &serverUrl);

} // namespace tilva::sync
