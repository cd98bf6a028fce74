#include "sync/ServerText.h"

#include "common/Utf8.h"

#include <algorithm>

namespace tilva::sync {

namespace {

// The bytes of the character a (valid) UTF-8 lead byte opens.
std::size_t sequenceLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// White space and the control characters: C0, DEL, and C1 (U+0080 to U+009F, "\xC2\x80" to
// "\xC2\x9F" in UTF-8).
bool separates(std::string_view character)
{
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) {
        return lead <= 0x20 || lead == 0x7F;
    }
    return lead == 0xC2 && character.size() == 2 && static_cast<unsigned char>(character[1]) < 0xA0;
}

} // namespace

std::string readableServerText(std::string_view text)
{
    const std::string valid = common::sanitizeUtf8(text);
    std::string out;
    std::size_t characters = 0;
    bool space = false;
    for (std::size_t i = 0; i < valid.size();) {
        const std::size_t length
            = std::min(sequenceLength(static_cast<unsigned char>(valid[i])), valid.size() - i);
        const std::string_view character(valid.data() + i, length);
        i += length;
        if (separates(character)) {
            space = !out.empty();
            continue;
        }
        if (characters + (space ? 1 : 0) >= kMaxServerTextLength) {
            out += "…";
            break;
        }
        if (space) {
            out += ' ';
            ++characters;
            space = false;
        }
        out += character;
        ++characters;
    }
    return out;
}

} // namespace tilva::sync
