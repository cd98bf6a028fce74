/*
 * Hands the message to std::runtime_error and moves the exception pointer and the server's text
 * into the error's fields.
 */
#include "sync/ApiError.h"

#include <utility>

namespace tilva::sync {

ApiError::ApiError(const std::string &message, long statusCode, std::exception_ptr originalError,
                   std::string serverText)
    : std::runtime_error(message)
    , statusCode_(statusCode)
    , originalError_(std::move(originalError))
    , serverText_(std::move(serverText))
{}

} // namespace tilva::sync
