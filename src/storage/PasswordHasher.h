#pragma once

#include <string>
#include <string_view>

namespace tilva::storage {

// bcrypt over libxcrypt, cost factor 10: "$2b$10$" followed by the salt and the hash, 60
// characters, with a fresh random salt for every hash. Safe from any thread. bcrypt reads only
// the first 72 bytes of a password.

// Throws domain::ValidationError for a password that cannot be hashed (longer than 512 bytes,
// or holding a NUL character) and std::runtime_error when the system gives no salt or hash.
std::string hashPassword(std::string_view password);

// Whether the password matches a stored hash ("$2a$", "$2b$" and "$2y$" forms). A stored value
// that is not a 60-character bcrypt hash (an empty text, anything else) never matches. The
// comparison takes the same time wherever the texts differ. Never throws.
bool verifyPassword(std::string_view password, std::string_view storedHash) noexcept;

} // namespace tilva::storage
