/*
 * Converts UTF-8 text to CP1252 one character at a time. appendWinAnsi walks the input: decode
 * reads one code point and moves the index past it, and encode maps that code point to a single
 * byte. Input that cannot be decoded becomes U+FFFD, which has no CP1252 byte and so comes out as
 * "?".
 */
#include "documents/WinAnsi.h"

#include <array>
#include <cstdint>

namespace tilva::documents {

namespace {

// The code points of CP1252's 0x80..0x9F; 0 where the encoding has no character.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char encode(char32_t cp)
{
    if (cp == '\n' || cp == '\r' || cp == '\t') {
        return ' ';
    }
    if (cp >= 0x20 && cp < 0x7F) {
        return static_cast<char>(cp);
    }
    if (cp == 0x202F || cp == 0x00A0) {
        return static_cast<char>(0xA0);
    }
    // In this range the CP1252 byte equals the code point: "é", U+00E9, is 0xE9.
    if (cp >= 0xA1 && cp <= 0xFF) {
        return static_cast<char>(cp);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        // The test on cp keeps code point 0 from matching the empty slots of the table. The euro
        // sign is at index 0 and gives 0x80.
        if (kHighControls[i] == cp && cp != 0) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

// Decodes the sequence at `i`; an invalid one yields U+FFFD and consumes one byte.
char32_t decode(std::string_view s, std::size_t &i)
{
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // 0xC0 and 0xC1 could only start overlong forms, so they fall through to the invalid case.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<std::uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is read again by
            // itself: 0xC3 followed by "A" gives "?A".
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: for 0xC3 0xA9, 3 shifted by six is 0xC0, and 0x29
        // makes it 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses code points written in more bytes than they need, those beyond Unicode's range, and
    // surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

} // namespace

std::string toWinAnsi(std::string_view utf8)
{
    std::string out;
    appendWinAnsi(out, utf8);
    return out;
}

void appendWinAnsi(std::string &out, std::string_view utf8)
{
    // Each character takes at least one input byte and gives exactly one output byte, so this room
    // is enough.
    out.reserve(out.size() + utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // Printable ASCII is the same in both encodings and skips the decoding.
        if (b >= 0x20 && b < 0x7F) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        out.push_back(encode(decode(utf8, i)));
    }
}

} // namespace tilva::documents
