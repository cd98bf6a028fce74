/*
 * Answers questions about UTF-8 text without converting it. The blank test decodes whole code
 * points, since white space beyond ASCII takes several bytes, while counting and cutting only need
 * to tell continuation bytes (10xxxxxx) from the bytes that start a character. Trimming works on
 * four ASCII characters alone.
 */
#include "domain/TextRules.h"

#include <cstdint>

namespace tilva::domain {

namespace {

bool isWhiteSpace(std::uint32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
           || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Decodes one code point at `pos`; an invalid sequence yields U+FFFD and one byte.
std::uint32_t decode(std::string_view text, std::size_t &pos)
{
    // Bytes are read as unsigned because a plain char may be negative, which would break the
    // comparison with 0x80.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // A sequence cut short by the end of the text is caught before its missing bytes are read.
    if (pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: C2 A0 starts as 0x02 and becomes 0xA0, the
        // no-break space.
        code = (code << 6) | (byte(pos + i) & 0x3F);
    }
    pos += length;
    return code;
}

} // namespace

bool isBlank(std::string_view text)
{
    std::size_t pos = 0;
    // decode() moves pos by at least one byte even on invalid input, so the loop ends; U+FFFD is
    // not white space, so broken bytes make a text non-blank.
    while (pos < text.size()) {
        if (!isWhiteSpace(decode(text, pos))) {
            return false;
        }
    }
    return true;
}

std::string_view lastCharacters(std::string_view text, std::size_t count)
{
    std::size_t start = text.size();
    while (start > 0 && count > 0) {
        --start;
        // Step over continuation bytes to the start of the character.
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        --count;
    }
    // The result is a view into the caller's text and must not outlive it. A count larger than the
    // text gives the whole text.
    return text.substr(start);
}

std::string trimmedText(std::string_view text)
{
    // A no-break space is not removed here, although isBlank() counts it as white space.
    constexpr std::string_view kSpaces = " \t\r\n";
    const auto first = text.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kSpaces);
    return std::string(text.substr(first, last - first + 1));
}

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

} // namespace tilva::domain
