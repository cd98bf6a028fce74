/*
 * Checks how a sale receipt becomes printer bytes and how a printer is named and remembered. One
 * sample receipt is split by textLines, wrapped to a roll width by layoutReceipt and turned into a
 * byte job by escPosJob. The tests share that sample, so a change to its text affects the line
 * count, the expected lines at both widths and the golden file together. Character conversion,
 * raster blocks and printer addresses are checked from tables of input and expected result.
 */
#include "documents/EscPos.h"
#include "documents/PrinterTarget.h"
#include "documents/ReceiptLayout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tilva::documents {
namespace {

const std::string kNbsp = "\u00A0";
const std::string kNnbsp = "\u202F";
// Joins digits and currency with no-break spaces, so the wrapper treats an amount as one word. 1
// 250 gives 11 characters: 5 for the digits, 2 special spaces, F and CFA.
std::string money(const std::string &digits)
{
    return digits + kNbsp + "F" + kNnbsp + "CFA";
}

// The text receipt of a sale as the sales history builds it, with a long address, a long
// product name, a long reference and amounts that fill a narrow line.
std::string historyReceipt()
{
    return "Boutique Ablé\n"
           "Rue des Jardins, Cocody, près de la pharmacie\n"
           "Tel: +225 01 02 03 04\n"
           "\n"
           "========== REÇU ==========\n"
           "\n"
           "Date: 01/03/2026 09:30\n"
           "N° Transaction: SALE_3F9C2B7E-1D4A-4C8E-9B2F-0A1B2C3D4E5F\n"
           "\n"
           "--- Articles ---\n"
           "Savon de Marseille parfumé à la lavande extra doux\n"
           "  2 x "
           + money("1" + kNnbsp + "250") + " = " + money("2" + kNnbsp + "500")
           + "\n"
             "Riz\n"
             "  12 x "
           + money("12" + kNnbsp + "500") + " = " + money("150" + kNnbsp + "000")
           + "\n"
             "\n"
             "--------------------------\n"
             "TOTAL: "
           + money("152" + kNnbsp + "500")
           + "\n"
             "Paiement: Mobile Money\n"
             "Numéro: +225 07 12 34 56\n"
             "\n"
             "=============================\n"
             "Merci de votre visite!\n";
}

TEST(ReceiptLayoutTest, TextLinesOfAText)
{
    EXPECT_EQ(textLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(textLines("a\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(textLines(""), std::vector<std::string>{});
    // Blank lines count, and the newline after the last sentence adds no line.
    EXPECT_EQ(textLines(historyReceipt()).size(), 22u);
}

TEST(ReceiptLayoutTest, WrapsToTheRollWidth)
{
    const auto lines = textLines(historyReceipt());
    // At 32 columns the address breaks after exactly 32 characters, which take 33 bytes because of
    // the è, so width is counted in characters. The 41-character reference has no space and is cut
    // into 32 and 9. The rice line needs 35 columns, so its last amount moves down whole and the
    // two-space indent is repeated.
    const std::vector<std::string> at58 = {
        "Boutique Ablé",
        "Rue des Jardins, Cocody, près de",
        "la pharmacie",
        "Tel: +225 01 02 03 04",
        "",
        "========== REÇU ==========",
        "",
        "Date: 01/03/2026 09:30",
        "N° Transaction:",
        "SALE_3F9C2B7E-1D4A-4C8E-9B2F-0A1",
        "B2C3D4E5F",
        "",
        "--- Articles ---",
        "Savon de Marseille parfumé à la",
        "lavande extra doux",
        "  2 x " + money("1" + kNnbsp + "250") + " = " + money("2" + kNnbsp + "500"),
        "Riz",
        "  12 x " + money("12" + kNnbsp + "500") + " =",
        "  " + money("150" + kNnbsp + "000"),
        "",
        "--------------------------",
        "TOTAL: " + money("152" + kNnbsp + "500"),
        "Paiement: Mobile Money",
        "Numéro: +225 07 12 34 56",
        "",
        "=============================",
        "Merci de votre visite!",
    };
    // At 48 columns only two source lines wrap, so this list starts as the unwrapped text and has
    // those two replaced.
    std::vector<std::string> at80 = lines;
    at80.erase(at80.begin() + 7);
    at80.insert(at80.begin() + 7, {"N° Transaction:", "SALE_3F9C2B7E-1D4A-4C8E-9B2F-0A1B2C3D4E5F"});
    // Index 10 in the source text, 11 here because the reference line has just become two. The two
    // replacements depend on this order.
    at80.erase(at80.begin() + 11);
    at80.insert(at80.begin() + 11, {"Savon de Marseille parfumé à la lavande extra", "doux"});

    const struct
    {
        RollWidth width;
        const std::vector<std::string> &expected;
    } cases[] = {{RollWidth::Mm58, at58}, {RollWidth::Mm80, at80}};
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.width));
        std::vector<std::string> texts;
        for (const PrintLine &line : layoutReceipt(lines, c.width)) {
            texts.push_back(line.text);
            // Checked both ways: the total must be bold and the other lines must not be.
            EXPECT_EQ(line.bold, line.text.starts_with("TOTAL: ")) << line.text;
        }
        EXPECT_EQ(texts, c.expected);
    }
}

TEST(ReceiptLayoutTest, WrapEdgeCases)
{
    // An empty line stays one empty line. The indent counts towards the width and is repeated: at
    // 10 columns, 4 of indent leave 6 for text, so "indenté" is cut after "indent". A double space
    // survives in a line that fits, but shrinks to one when the line has to wrap.
    const struct
    {
        std::string line;
        int columns;
        std::vector<std::string> expected;
    } cases[] = {
        {"", 32, {""}},
        {"exactement dix", 14, {"exactement dix"}},
        {"éééé éééé", 4, {"éééé", "éééé"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"    indenté et long", 10, {"    indent", "    é et", "    long"}},
        {"a  b", 4, {"a  b"}},
        {"a  b c", 3, {"a b", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(wrapLine(c.line, c.columns), c.expected);
    }
}

TEST(EscPosTest, Cp858Text)
{
    // Both special spaces become plain ones. A character the code page lacks gives one question
    // mark, even when it takes four bytes, while malformed UTF-8 gives one per bad byte. Control
    // bytes are replaced too, so ESC @ inside a text comes out as ?@ and no longer forms a
    // command.
    const struct
    {
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"Reçu: été à Noël", "Re\x87u: \x82t\x82 \x85 No\x89l"},
        {"ÀÇÉÈÊÔ ôûùü€", "\xB7\x80\x90\xD4\xD2\xE2 \x93\x96\x97\x81\xD5"},
        {"1" + kNnbsp + "250" + kNbsp + "F", "1 250 F"},
        {"œuvre ı 💳", "?uvre ? ?"},
        {"\x1B@\x1DV\x01\x7F", "?@?V??"},
        {"bad \xC3 \xE2\x82 \xC0\xAF end", "bad ? ?? ?? end"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(toCp858(c.utf8), c.bytes);
    }
}

TEST(EscPosTest, ReceiptJobMatchesTheGoldenFile)
{
    const std::string job = escPosJob(layoutReceipt(textLines(historyReceipt()), RollWidth::Mm58));
    // Binary mode, because newline translation on some platforms would change the bytes being
    // compared.
    std::ifstream in(std::string(TILVA_TEST_DATA_DIR) + "/receipt-58.escpos", std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file";
    const std::string golden{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(job, golden);
}

TEST(EscPosTest, RasterIsOneGsV0Block)
{
    using Bytes = std::vector<std::uint8_t>;
    // The eight leading bytes are GS v 0, a mode byte, then the width in bytes and the height in
    // rows, low byte first: 300 rows is 0x012C, written 2C 01. The explicit string lengths keep
    // the zero bytes, where a plain literal would stop at the first.
    const struct
    {
        RasterImage image;
        std::string block;
    } cases[] = {
        // 16 × 2: two bytes a row, first dot in the high bit.
        {{16, 2, Bytes{0xF0, 0x0F, 0xAA, 0x55}},
         std::string("\x1Dv0\x00\x02\x00\x02\x00\xF0\x0F\xAA\x55", 12)},
        // A width that is not a whole number of bytes is padded to one.
        {{10, 1, Bytes{0xFF, 0xC0}}, std::string("\x1Dv0\x00\x02\x00\x01\x00\xFF\xC0", 10)},
        // More than 255 rows: the height's high byte.
        {{8, 300, Bytes(300, 0x81)},
         std::string("\x1Dv0\x00\x01\x00\x2C\x01", 8) + std::string(300, '\x81')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.image.width) + "x" + std::to_string(c.image.height));
        EXPECT_EQ(escPosRaster(c.image), c.block);
    }
    // Refused are a zero width, 2 bytes where 16 × 2 needs 4, and 1 byte where a row of nine dots
    // needs 2.
    for (const RasterImage &bad : {RasterImage{0, 2, {}}, RasterImage{16, 2, Bytes{0xFF, 0xFF}},
                                   RasterImage{9, 1, Bytes{0xFF}}}) {
        EXPECT_THROW(escPosRaster(bad), std::invalid_argument);
    }
}

TEST(EscPosTest, LogoStandsBetweenTheSetUpAndTheLines)
{
    const std::vector<PrintLine> lines
        = layoutReceipt(textLines(historyReceipt()), RollWidth::Mm58);
    const RasterImage logo{16, 2, {0xF0, 0x0F, 0xAA, 0x55}};
    const std::string plain = escPosJob(lines);
    // ESC @ resets the printer and ESC t 19 selects code page 858. The reset has to come first, or
    // it would undo the selection.
    const std::string setUp = "\x1B@\x1Bt\x13";
    // The substr below cuts off these five bytes, so the comparison means something only if the
    // job starts with them.
    ASSERT_TRUE(plain.starts_with(setUp));
    // Then 3 mm of paper (ESC J 24) and the receipt exactly as without a logo.
    EXPECT_EQ(escPosJob(lines, logo),
              setUp + escPosRaster(logo) + "\x1BJ\x18" + plain.substr(setUp.size()));
}

TEST(PrinterTargetTest, ParsesTheThreeForms)
{
    using Kind = PrinterTarget::Kind;
    // Device and system targets also expect port 9100, the value they keep when the address has no
    // port.
    const auto target = [](Kind kind, std::string name, int port) {
        PrinterTarget made;
        made.kind = kind;
        made.name = std::move(name);
        made.port = port;
        return made;
    };
    struct Case
    {
        std::string uri;
        PrinterTarget target;
        std::string written;
    };
    const std::vector<Case> cases{
        {"tcp://192.168.1.50:9100", target(Kind::Network, "192.168.1.50", 9100), ""},
        {"tcp://imprimante.local", target(Kind::Network, "imprimante.local", 9100),
         "tcp://imprimante.local:9100"},
        {"tcp://[::1]:9101", target(Kind::Network, "::1", 9101), ""},
        {"file:/dev/usb/lp0", target(Kind::Device, "/dev/usb/lp0", 9100), ""},
        {"file:///dev/usb/lp1", target(Kind::Device, "/dev/usb/lp1", 9100), "file:/dev/usb/lp1"},
        {"system:EPSON_TM-T20", target(Kind::System, "EPSON_TM-T20", 9100), ""},
        {"system:", target(Kind::System, "", 9100), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(PrinterTarget::parse(c.uri), c.target);
        EXPECT_EQ(c.target.uri(), c.written.empty() ? c.uri : c.written);
    }
    // An empty name is refused for tcp and file, though "system:" alone is accepted above. A port
    // of 0 or 70000, or one with a letter after it, is refused as well.
    for (const std::string bad : {"", "lp0", "tcp://", "tcp://host:", "tcp://host:0",
                                  "tcp://host:70000", "tcp://host:9100x", "tcp://a b:9100",
                                  "tcp://[::1", "file:", "http://host", "system:a\nb"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(PrinterTarget::parse(bad), PrintError);
    }
}

TEST(PrinterTargetTest, StoredChoiceReadsBackAndFallsBackOnDamage)
{
    const PrinterChoice chosen{PrinterTarget::parse("tcp://10.0.0.7:9100"), RollWidth::Mm58};
    EXPECT_EQ(PrinterChoice::fromStoredText(chosen.toStoredText()), chosen);
    const PrinterChoice none;
    // Absent text, cut-off JSON, an array and an unknown scheme all give the default choice
    // without an exception, although parse itself throws on a scheme it does not know.
    for (const std::optional<std::string> &damaged :
         {std::optional<std::string>(), {"{"}, {"[]"}, {R"({"printer":"ftp://x","width":"58"})"}}) {
        EXPECT_EQ(PrinterChoice::fromStoredText(damaged), none);
    }
    EXPECT_EQ(parseRollWidth("58"), RollWidth::Mm58);
    EXPECT_THROW(parseRollWidth("57"), PrintError);
}

} // namespace
} // namespace tilva::documents
