#include "documents/WinAnsi.h"

#include <gtest/gtest.h>

namespace tilva::documents {
namespace {

TEST(WinAnsiTest, ConvertsUtf8ToTheSingleByteEncoding)
{
    const struct
    {
        const char *utf8;
        const char *winAnsi;
    } cases[] = {
        {"REÇU DE VENTE", "RE\xC7U DE VENTE"},
        {"Tél: 77 000", "T\xE9l: 77 000"},
        {"N° Vente", "N\xB0 Vente"},
        {"Espèces à côté", "Esp\xE8"
                           "ces \xE0 c\xF4t\xE9"},
        // formatCurrency's narrow and ordinary no-break spaces.
        {"12\u202F500\u00A0F\u202FCFA", "12\xA0"
                                        "500\xA0"
                                        "F\xA0"
                                        "CFA"},
        {"5 € — Œuvre “bis” …", "5 \x80 \x97 \x8Cuvre \x93"
                                "bis\x94 \x85"},
        {"Ÿ ž ‰ ™", "\x9F \x9E \x89 \x99"},
        // Characters the encoding lacks: one "?" each, whatever their length in UTF-8.
        {"日本 ✓ 😀 ő", "?? ? ? ?"},
        {"a\tb\nc\rd", "a b c d"},
        {"bad \xC3 \xFF end", "bad ? ? end"},
        {"trunc \xE2\x82", "trunc ??"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(toWinAnsi(c.utf8), c.winAnsi) << c.utf8;
    }
}

TEST(WinAnsiTest, ControlCharactersAndZeroBecomeQuestionMarks)
{
    EXPECT_EQ(toWinAnsi(std::string_view("x\0y\x01z\x7F", 6)), "x?y?z?");
    // U+0080..U+009F are C1 controls in Unicode, not the CP1252 letters at those bytes.
    EXPECT_EQ(toWinAnsi("\u0080\u0099"), "??");
}

} // namespace
} // namespace tilva::documents
