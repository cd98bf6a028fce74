/*
 * Turns receipt text into lines that fit a thermal roll. Text is split at newlines by textLines,
 * then layoutReceipt wraps each line to the roll's columns and marks the total bold. Widths are
 * counted in UTF-8 characters, not bytes, so accented French text fills the same columns as plain
 * text. The functions keep no state between calls.
 */
#include "documents/ReceiptLayout.h"

#include "common/Format.h"

#include <cstddef>
#include <cstdint>

namespace tilva::documents {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx. Skipping them counts "é", two bytes, as one
// character.
bool isContinuation(char c)
{
    return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80;
}

std::size_t charCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        count += isContinuation(c) ? 0 : 1;
    }
    return count;
}

// The byte offset after the first `chars` characters.
std::size_t byteOffset(std::string_view text, std::size_t chars)
{
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < chars; ++n) {
        ++i;
        while (i < text.size() && isContinuation(text[i])) {
            ++i;
        }
    }
    return i;
}

constexpr std::string_view kTotalPrefix = "TOTAL: ";

} // namespace

// Goes together with rollDots: both rolls work out at 12 dots a column (384 / 32 and 576 / 48), so
// change the two together.
int rollColumns(RollWidth width)
{
    return width == RollWidth::Mm58 ? 32 : 48;
}

int rollDots(RollWidth width)
{
    return width == RollWidth::Mm58 ? 384 : 576;
}

// Empty lines inside the text are kept, but a final newline adds none: "a\n\nb\n" gives "a", ""
// and "b". Empty text gives no lines.
std::vector<std::string> textLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// Never returns an empty list. A line that fits comes back untouched, inner spaces included; in a
// longer one, runs of spaces between words shrink to one.
std::vector<std::string> wrapLine(std::string_view line, int columns)
{
    const auto width = static_cast<std::size_t>(columns > 0 ? columns : 1);
    if (charCount(line) <= width) {
        return {std::string(line)};
    }
    std::size_t indent = line.find_first_not_of(' ');
    // Continuation lines repeat the indent. Capping it at half the width leaves room for at least
    // one character, without which the cutting loop below would never end.
    if (indent == std::string_view::npos || indent > width / 2) {
        indent = 0;
    }
    const std::string prefix(indent, ' ');

    std::vector<std::string> out;
    std::string current(line.substr(0, indent));
    std::size_t currentChars = indent;
    std::string_view rest = line.substr(indent);
    auto flush = [&] {
        out.push_back(current);
        current = prefix;
        currentChars = indent;
    };
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        if (word.empty()) {
            continue;
        }
        // Nothing but the indent is on the line yet, so the word needs no space before it.
        const bool fresh = currentChars == indent;
        std::size_t wordChars = charCount(word);
        if (!fresh && currentChars + 1 + wordChars <= width) {
            current += ' ';
            current += word;
            currentChars += 1 + wordChars;
            continue;
        }
        if (!fresh) {
            flush();
        }
        // A word longer than the room is cut into pieces that fill whole lines.
        while (indent + wordChars > width) {
            // Cuts at a character boundary, so no accented letter is split. With 10 columns and no
            // indent, a 25-character word gives pieces of 10, 10 and 5, and the next word may join
            // the last.
            const std::size_t cut = byteOffset(word, width - indent);
            current += word.substr(0, cut);
            flush();
            word = word.substr(cut);
            wordChars = charCount(word);
        }
        current += word;
        currentChars += wordChars;
    }
    // Drops a leftover line holding only the indent, but an overlong line of spaces still yields
    // one empty line.
    if (currentChars > indent || out.empty()) {
        out.push_back(current);
    }
    return out;
}

std::vector<PrintLine> layoutReceipt(const std::vector<std::string> &lines, RollWidth width)
{
    std::vector<PrintLine> out;
    for (const std::string &line : lines) {
        // Decided on the whole line before wrapping, so every piece of a long total stays bold. An
        // indented "TOTAL: " does not match.
        const bool bold = line.starts_with(kTotalPrefix);
        for (std::string &piece : wrapLine(line, rollColumns(width))) {
            out.push_back({std::move(piece), bold});
        }
    }
    return out;
}

std::vector<std::string> testPageLines(std::string_view shopName, RollWidth width,
                                       std::string_view date)
{
    const int columns = rollColumns(width);
    std::vector<std::string> lines;
    if (!shopName.empty()) {
        lines.emplace_back(shopName);
        lines.emplace_back();
    }
    lines.emplace_back("===== TEST D'IMPRESSION =====");
    lines.emplace_back();
    // The millimetres are the enumerator's own numeric value, so RollWidth values must stay the
    // widths.
    lines.push_back("Rouleau: " + std::to_string(static_cast<int>(width)) + " mm ("
                    + std::to_string(columns) + " colonnes)");
    // Exactly as wide as the roll: wrapping leaves it whole, and a printer with fewer columns
    // would show it.
    lines.emplace_back(static_cast<std::size_t>(columns), '-');
    lines.emplace_back("Accents: à â ç é è ê ë î ï ô ù û ü");
    lines.emplace_back("Majuscules: À Ç É È Ê Ô");
    lines.push_back("Montant: " + common::formatCurrency(12500));
    lines.emplace_back();
    lines.push_back("Date: " + std::string(date));
    lines.emplace_back("L'imprimante est prête.");
    return lines;
}

} // namespace tilva::documents
