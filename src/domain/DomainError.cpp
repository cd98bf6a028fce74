/*
 * Builds the domain's errors: each concrete class passes its own fixed code and name to the shared
 * base and leaves the status at the default 400.
 */
#include "domain/DomainError.h"

#include <utility>

namespace tilva::domain {

// The text is also kept as a std::string because message() returns a reference to one, while
// what() gives only a C string.
DomainError::DomainError(const std::string &message, std::string code, std::string name,
                         Json context, int statusCode)
    : std::runtime_error(message)
    , message_(message)
    , code_(std::move(code))
    , name_(std::move(name))
    , context_(std::move(context))
    , statusCode_(statusCode)
{}

ValidationError::ValidationError(const std::string &message, Json context)
    : DomainError(message, "VALIDATION_ERROR", "ValidationError", std::move(context))
{}

InsufficientStockError::InsufficientStockError(const std::string &message, Json context)
    : DomainError(message, "INSUFFICIENT_STOCK", "InsufficientStockError", std::move(context))
{}

} // namespace tilva::domain
