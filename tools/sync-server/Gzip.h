#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tilva::syncserver {

// `text` as a gzip stream (RFC 1952), at zlib's fastest level: a pull answer is JSON, which
// shrinks several times even so, and it is made while the till waits.
std::string gzip(std::string_view text);

// A gzip or zlib ("deflate") stream decoded, with `spare` bytes of room after the text.
// nullopt when it is not one; sets `tooLarge` and answers nothing beyond `limit` bytes.
std::optional<std::string> inflateBody(std::string_view data, std::size_t limit, std::size_t spare,
                                       bool &tooLarge);

} // namespace tilva::syncserver
