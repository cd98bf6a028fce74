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
             std::exception_ptr originalError = nullptr);

    std::string message() const { return what(); }
    long statusCode() const { return statusCode_; }
    // The underlying failure, when a caller wraps one; the client never sets it.
    std::exception_ptr originalError() const { return originalError_; }
    static constexpr const char *name() { return "ApiError"; }

private:
    long statusCode_;
    std::exception_ptr originalError_;
};

} // namespace tilva::sync
