#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tilva::sync {

// The longest part of the remote service's own words shown to a user, in characters.
inline constexpr std::size_t kMaxServerTextLength = 200;

// The remote service's own text (an answer's "error" member or its status text) as a toast or a
// terminal may show it: invalid UTF-8 replaced, every control character and run of white space
// made one space, the ends trimmed, and cut to kMaxServerTextLength characters with "…". A
// hostile or broken server can then neither move the cursor of `tilva sync`'s terminal nor
// fill the screen. Empty when nothing readable is left.
std::string readableServerText(std::string_view text);

} // namespace tilva::sync
