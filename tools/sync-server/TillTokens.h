#pragma once

#include <string>
#include <string_view>

namespace tilva::syncserver {

// A new till token: 256 random bits in URL-safe base64 without padding (43 characters).
std::string newTillToken();

// The SHA-256 of a token in lowercase hexadecimal: the only form the store keeps.
std::string tokenSha256(std::string_view token);

// The public name of a token in lists and revocations, taken from its SHA-256.
std::string tokenIdOf(std::string_view sha256);

// Compares two texts in a time that depends on their length only.
bool sameSecret(std::string_view a, std::string_view b);

} // namespace tilva::syncserver
