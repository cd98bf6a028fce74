#pragma once

#include <stdexcept>
#include <string>

namespace tilva::documents {

// A document that could not be drawn or written; the message is French and is meant to be
// shown to the user as it is.
class DocumentError : public std::runtime_error
{
public:
    explicit DocumentError(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace tilva::documents
