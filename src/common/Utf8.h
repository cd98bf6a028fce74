#pragma once

#include <string>
#include <string_view>

namespace tilva::common {

bool isValidUtf8(std::string_view text);
// Invalid sequences become U+FFFD.
std::string sanitizeUtf8(std::string_view text);
// ASCII letters only, as SQLite's LOWER() and the identifiers need.
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);

} // namespace tilva::common
