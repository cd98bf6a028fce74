#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tilva::domain {

// True when the text is empty or holds only white space (the Unicode spaces, line breaks and
// the byte-order mark), the way a name left blank is recognised.
bool isBlank(std::string_view text);

// The number of characters (code points) of a UTF-8 text.
std::size_t characterCount(std::string_view text);

// The text without the spaces, tabs and line ends around it.
std::string trimmedText(std::string_view text);

// The last `count` characters (code points) of a UTF-8 text.
std::string_view lastCharacters(std::string_view text, std::size_t count);

} // namespace tilva::domain
