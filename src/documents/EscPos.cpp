/*
 * Builds the byte stream for an ESC/POS receipt printer. Text passes through nextChar, which reads
 * one UTF-8 character, and encode, which gives one byte of code page 858 for it, so a line keeps
 * its width in columns. escPosJob puts the reset and the choice of code page ahead of everything
 * else, because the text bytes are read under that page. Control characters in the text are
 * replaced, so commands come from this code alone.
 */
#include "documents/EscPos.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace tilva::documents {

namespace {

// The characters of bytes 0x80 to 0xFF.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x20AC, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
// The number of code page 858 in the ESC t table.
constexpr char kCodePage858 = 19;
// The cutter sits beyond the print head, so the paper is fed before the cut to bring the last line
// past the blade.
constexpr char kFeedLines = 4;
// The paper fed under the logo, in dots (3 mm at 8 dots per millimetre).
constexpr char kLogoGapDots = 24;

// Control characters and 0x7F match neither the ASCII range nor the table and end as "?".
char encode(char32_t c)
{
    if (c == 0x00A0 || c == 0x202F) {
        return ' ';
    }
    if (c >= 0x20 && c < 0x7F) {
        return static_cast<char>(c);
    }
    // The byte is the position in the table plus 0x80: U+00E9, the third entry, becomes 0x82.
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
        // 0xFF is the page's own no-break space, already printed as a space above.
        if (kUpperHalf[i] == c && i != 0x7F) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

// The next character of `text` from `i`, or U+FFFD for a byte that starts no valid sequence
// (then only that byte is consumed).
char32_t nextChar(std::string_view text, std::size_t &i)
{
    const auto lead = static_cast<std::uint8_t>(text[i]);
    int length = 0;
    char32_t c = 0;
    // The high bits of the first byte give the length of the sequence, and its low bits start the
    // value. For 0xC3 0xA9 the lead gives 3, and the next byte adds six bits: 3 * 64 + 0x29 =
    // 0xE9.
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text uses up its first byte only, and reading resumes
    // at the byte after it.
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const auto byte = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
        if ((byte & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte & 0x3F);
    }
    // The smallest value that needs each length, indexed by the length. A smaller one is an
    // overlong form: 0xC0 0x80 would give 0 in two bytes. Surrogates and values above 0x10FFFF are
    // refused as well.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(length);
    return c;
}

} // namespace

std::string toCp858(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        out += encode(nextChar(utf8, i));
    }
    return out;
}

std::string escPosRaster(const RasterImage &image)
{
    // The command carries each size in two bytes.
    constexpr int kLargest = 0xFFFF;
    const int rowBytes = image.rowBytes();
    // The printer takes as many bytes as the header announces. With too few, it would swallow the
    // commands that follow as dots; with too many, it would print the rest as text.
    if (image.width <= 0 || image.height <= 0 || rowBytes > kLargest || image.height > kLargest
        || image.bits.size()
               != static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(image.height)) {
        throw std::invalid_argument("escPosRaster: picture and bits do not match");
    }
    auto low = [](int n) { return static_cast<char>(n & 0xFF); };
    auto high = [](int n) { return static_cast<char>((n >> 8) & 0xFF); };
    // Sizes go low byte first, the width in bytes and the height in dots: 384 dots by 300 rows
    // gives 48, 0 and 44, 1.
    std::string block
        = {kGs, 'v', '0', 0, low(rowBytes), high(rowBytes), low(image.height), high(image.height)};
    block.append(reinterpret_cast<const char *>(image.bits.data()), image.bits.size());
    return block;
}

std::string escPosJob(const std::vector<PrintLine> &lines, const std::optional<RasterImage> &logo)
{
    std::string job = {kEsc, '@', kEsc, 't', kCodePage858};
    if (logo) {
        job += escPosRaster(*logo);
        // ESC J: feed by dots.
        job += {kEsc, 'J', kLogoGapDots};
    }
    for (const PrintLine &line : lines) {
        if (line.bold) {
            job += {kEsc, 'E', 1};
        }
        job += toCp858(line.text);
        if (line.bold) {
            // Bold is ended on the line that began it, so it does not run into the next. The list
            // form keeps the zero byte, at which a string literal would stop.
            job += {kEsc, 'E', 0};
        }
        job += '\n';
    }
    job += {kEsc, 'd', kFeedLines};
    // GS V 1: partial cut.
    job += {kGs, 'V', 1};
    return job;
}

} // namespace tilva::documents
