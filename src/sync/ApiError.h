#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace tilva::sync {

// An error answer of the remote service: the text that the service gave (or our French
// fallback) and the HTTP status of that answer.
class ApiError : public std::runtime_error
{
public:
    ApiError(const std::string &message, long statusCode,
             std::exception_ptr originalError = nullptr, std::string serverText = {});

    std::string message() const { return what(); }
    long statusCode() const { return statusCode_; }
    // The underlying failure, when a caller wraps one; the client never sets it.
    std::exception_ptr originalError() const { return originalError_; }
    // The service's own "error" text, made readable, when the message is ours instead (a
    // refused till reads why after our French reason); empty when it gave none.
    const std::string &serverText() const { return serverText_; }
    static constexpr const char *name() { return "ApiError"; }

private:
    long statusCode_;
    std::exception_ptr originalError_;
    std::string serverText_;
};

} // namespace tilva::sync
