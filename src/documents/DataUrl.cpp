/*
 * Extracts the bytes from a data: URL in two steps. dataUrlBytes checks what stands before the
 * first comma and passes the rest to decodeBase64, which gathers digits into groups of four and
 * writes three bytes for each. The decoder answers bad input with an empty optional, and
 * dataUrlBytes turns that into a DocumentError with a French message.
 */
#include "documents/DataUrl.h"

#include "documents/DocumentError.h"

#include <cstdint>

namespace tilva::documents {

namespace {

// The value of a base64 digit, or -1.
int digitValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::optional<std::string> decodeBase64(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int digits = 0;
    int padding = 0;
    for (const char c : text) {
        if (isSpace(c))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = digitValue(c);
        // A digit after padding means the padding stood before the end.
        if (value < 0 || padding > 0)
            return std::nullopt;
        // Each digit brings six bits, so four make 24, cut into three bytes from the top: "TWFu"
        // has the values 19, 22, 5 and 46 and gives 0x4D, 0x61, 0x6E.
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (++digits == 4) {
            out += static_cast<char>((group >> 16) & 0xFF);
            out += static_cast<char>((group >> 8) & 0xFF);
            out += static_cast<char>(group & 0xFF);
            group = 0;
            digits = 0;
        }
    }
    // A last group of two or three digits carries one or two bytes; its padding, when given,
    // fills it to four.
    if (digits == 1 || (padding > 0 && (padding > 2 || digits + padding != 4)))
        return std::nullopt;
    // Two digits hold 12 bits, of which the last 4 are dropped: "TQ" is 0x4D0 and gives 0x4D.
    // Three digits hold 18 bits and lose the last 2.
    if (digits == 2) {
        out += static_cast<char>((group >> 4) & 0xFF);
    } else if (digits == 3) {
        out += static_cast<char>((group >> 10) & 0xFF);
        out += static_cast<char>((group >> 2) & 0xFF);
    }
    return out;
}

std::string dataUrlBytes(std::string_view url)
{
    constexpr std::string_view kScheme = "data:";
    if (!url.starts_with(kScheme))
        throw DocumentError("ce n'est pas une adresse data:");
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos || !url.substr(0, comma).ends_with(";base64"))
        throw DocumentError("adresse data: sans contenu base64");
    std::optional<std::string> bytes = decodeBase64(url.substr(comma + 1));
    if (!bytes)
        throw DocumentError("contenu base64 endommagé");
    // Empty content is valid base64 and decodes without error, so it needs its own check.
    if (bytes->empty())
        throw DocumentError("image vide");
    return std::move(*bytes);
}

} // namespace tilva::documents
