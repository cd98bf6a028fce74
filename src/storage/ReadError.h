#pragma once

#include <stdexcept>
#include <string>

namespace tilva::storage {

// A read of stored records that failed. what() is the read's French message; its cause is
// already in the log, so whoever catches it need not log it again.
class ReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace tilva::storage
