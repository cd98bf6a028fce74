#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tilva::documents {

// The two paper rolls of counter printers, by their width in millimetres.
enum class RollWidth { Mm58 = 58, Mm80 = 80 };

// Characters per line in the printers' standard font: 32 on 58 mm, 48 on 80 mm.
int rollColumns(RollWidth width);
// Dots across the printable width of the roll: 384 on 58 mm, 576 on 80 mm (8 dots per mm).
int rollDots(RollWidth width);

// One printed line of a receipt.
struct PrintLine
{
    std::string text;
    bool bold = false;

    bool operator==(const PrintLine &) const = default;
};

// The text lines wrapped to the roll: a line too long breaks at spaces (a word longer than a
// line breaks where it must), its continuations keep its indentation; no-break spaces never
// break. Widths count characters, not bytes. The total line is printed bold.
std::vector<PrintLine> layoutReceipt(const std::vector<std::string> &lines, RollWidth width);

// The lines of a text, without their line feeds; a final line feed ends the last line.
std::vector<std::string> textLines(std::string_view text);

// One text line wrapped to `columns` characters.
std::vector<std::string> wrapLine(std::string_view line, int columns);

// The page printed by "Imprimer un test": the shop's name when known, the roll width, the
// accented letters the receipts use, and the date.
std::vector<std::string> testPageLines(std::string_view shopName, RollWidth width,
                                       std::string_view date);

} // namespace tilva::documents
