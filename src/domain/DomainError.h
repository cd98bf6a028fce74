#pragma once

#include "common/Json.h"

#include <stdexcept>
#include <string>

namespace tilva::domain {

// A broken rule of the records. what() is the French message shown to the user; the context
// names the values that explain the failure.
class DomainError : public std::runtime_error
{
public:
    const std::string &message() const noexcept { return message_; }
    // "VALIDATION_ERROR" or "INSUFFICIENT_STOCK".
    const std::string &code() const noexcept { return code_; }
    int statusCode() const noexcept { return statusCode_; }
    // The concrete class: "ValidationError" or "InsufficientStockError".
    const std::string &name() const noexcept { return name_; }
    // An object of named values, or null when the failure has none.
    const Json &context() const noexcept { return context_; }
    bool hasContext() const noexcept { return !context_.is_null(); }

protected:
    DomainError(const std::string &message, std::string code, std::string name, Json context,
                int statusCode = 400);

private:
    std::string message_;
    std::string code_;
    std::string name_;
    Json context_;
    int statusCode_;
};

// A record or an input that breaks a rule.
class ValidationError : public DomainError
{
public:
    explicit ValidationError(const std::string &message, Json context = nullptr);
};

// Taking out more units than a product has.
class InsufficientStockError : public DomainError
{
public:
    explicit InsufficientStockError(const std::string &message, Json context = nullptr);
};

} // namespace tilva::domain
