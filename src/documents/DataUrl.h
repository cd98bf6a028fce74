#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tilva::documents {

// The bytes of base64 text in the standard alphabet (RFC 4648), the final "=" padding
// optional, ASCII white space ignored; none for any other character, a "=" before the end or
// a length no bytes can have.
std::optional<std::string> decodeBase64(std::string_view text);

// The bytes a data: URL with base64 content carries, as the settings store a picture.
// Throws DocumentError with the French reason for anything else (a web address, a path, a
// data: URL without base64, damaged base64, no content).
std::string dataUrlBytes(std::string_view url);

} // namespace tilva::documents
