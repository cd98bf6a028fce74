/*
 * Builds the exception from its text and status, moving the optional cause into place.
 */
#include "sync/ApiError.h"

#include <utility>

namespace tilva::sync {

ApiError::ApiError(const std::string &message, long statusCode, std::exception_ptr originalError)
    : std::runtime_error(message)
    , statusCode_(statusCode)
    , originalError_(std::move(originalError))
{}

} // namespace tilva::sync
