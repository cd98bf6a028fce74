#pragma once

#include <string>
#include <string_view>

namespace tilva::documents {

// UTF-8 to the single-byte WinAnsi (CP1252) encoding of the standard PDF fonts. The narrow
// and ordinary no-break spaces that formatCurrency writes become the encoding's no-break space
// (0xA0); line breaks and tabs become spaces; anything else the encoding lacks, control
// characters and invalid UTF-8 included, becomes "?". The result never holds a zero byte.
std::string toWinAnsi(std::string_view utf8);
// The same, appended to `out`.
void appendWinAnsi(std::string &out, std::string_view utf8);

} // namespace tilva::documents
