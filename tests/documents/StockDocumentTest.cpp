// Receptions and counts read back as printed at 32 and 48 columns and from their PDFs.
#include "DocumentReaders.h"

#include "common/Format.h"
#include "common/Time.h"
#include "documents/ReceiptLayout.h"
#include "documents/StockDocumentPdf.h"
#include "documents/StockDocumentText.h"

#include <gtest/gtest.h>

namespace tilva::documents {
namespace {

domain::Business shop()
{
    domain::Business business;
    business.name = std::string("Boutique Awa");
    business.phone = std::string("+225 07 00 00 00");
    return business;
}

// The costs give the totals the tests look for: 6 × 13000 = 78000 for the rice and 12 × 1000 =
// 12000 for the oil, 90000 together. The supplier's name alone has 36 characters, so it has to
// wrap on the 32-column roll.
domain::StockDocument reception()
{
    // Dereferenced without a check, so the literal must remain a valid ISO instant.
    const common::Instant at = *common::tryParseIso("2026-03-02T09:15:00.000Z");
    return {
        .id = "sdoc_1",
        .businessId = "bus_1",
        .tillId = "till_1",
        .number = "C1-R-000004",
        .kind = std::string(domain::kStockReceipt),
        .supplier = "Société Commerciale de Côte d'Ivoire",
        .reference = "BL-118",
        .lines
        = {{.productId = "prod_riz",
            .productName = "Riz parfumé de Thaïlande 25 kg",
            .quantity = 6,
            .unitCost = 13000},
           {.productId = "prod_huile", .productName = "Huile", .quantity = 12, .unitCost = 1000}},
        .cashierId = "admin-1",
        .createdAt = at,
        .updatedAt = at};
}

// Starts from the reception to reuse its ids and dates, then overrides what differs. The rice is
// one short, 9 counted against 10, worth -1 × 12800 = -12800; the oil matches, so a single
// difference is reported.
domain::StockDocument count()
{
    domain::StockDocument doc = reception();
    doc.id = "sdoc_2";
    doc.kind = std::string(domain::kStockCount);
    doc.number = "C1-I-000002";
    // Cleared because the copy still carries the reception's supplier, and the test requires that
    // no "Fournisseur" is printed on a count.
    doc.supplier.clear();
    doc.reference.clear();
    // Replaces the whole list, so the received quantities do not carry over into the count.
    doc.lines = {{.productId = "prod_riz",
                  .productName = "Riz parfumé de Thaïlande 25 kg",
                  .unitCost = 12800,
                  .theoretical = 10,
                  .counted = 9},
                 {.productId = "prod_huile",
                  .productName = "Huile",
                  .unitCost = 1000,
                  .theoretical = 5,
                  .counted = 5}};
    return doc;
}

std::string joined(const std::vector<PrintLine> &lines)
{
    std::string text;
    for (const PrintLine &line : lines) {
        text += line.text + "\n";
    }
    return text;
}

// Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx. "Écart" is
// six bytes but five characters, and the roll width is measured in characters.
std::size_t characters(const std::string &text)
{
    std::size_t n = 0;
    for (const char c : text) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

TEST(StockDocumentTest, PrintedAtBothWidthsEveryLineFitsAndNothingIsLost)
{
    struct Case
    {
        const char *name;
        domain::StockDocument document;
        bool showCosts;
        std::vector<std::string> expected;
        // Words that must not be printed: the supplier label on a count, and the value when costs
        // are hidden.
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"réception",
         reception(),
         true,
         {"RÉCEPTION DE MARCHANDISES", "N° C1-R-000004", "Fournisseur:", "Référence: BL-118",
          "TOTAL: " + common::formatCurrency(90000), "6 x " + common::formatCurrency(13000)},
         {}},
        {"inventaire avec les coûts",
         count(),
         true,
         {"INVENTAIRE N° C1-I-000002", "Théorique: 10", "Compté: 9", "Écart: -1",
          "Valeur: " + common::formatCurrency(-12800), "Écarts: 1"},
         {"Fournisseur"}},
        {"inventaire sans les coûts",
         count(),
         false,
         {"INVENTAIRE N° C1-I-000002", "Écart: -1", "Écarts: 1"},
         {"Valeur"}},
    };
    for (const Case &c : cases) {
        // Built once per case, since only the layout depends on the roll width.
        const std::string text = stockDocumentText(c.document, shop(), c.showCosts);
        for (const RollWidth width : {RollWidth::Mm58, RollWidth::Mm80}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(rollColumns(width)));
            const std::vector<PrintLine> lines = layoutReceipt(textLines(text), width);
            for (const PrintLine &line : lines) {
                EXPECT_LE(characters(line.text), static_cast<std::size_t>(rollColumns(width)))
                    << line.text;
            }
            // Read back unwrapped: every word is there, in order, whatever the width.
            std::string flat = joined(lines);
            std::string reflowed;
            for (const char ch : flat) {
                // A line break counts as a space here, so a phrase wrapped between two words can
                // still be found.
                reflowed += ch == '\n' ? ' ' : ch;
            }
            std::string squeezed;
            for (const char ch : reflowed) {
                // Drops a space that follows another, because a wrapped line may begin with an
                // indent: "=", a newline and two spaces end up as "=" and one space. The empty
                // check comes first because back() must not be called on an empty string.
                if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) {
                    squeezed += ch;
                }
            }
            for (const std::string &wanted : c.expected) {
                // Searches the squeezed text but shows the printed lines on failure, where the
                // breaks are still visible.
                EXPECT_NE(squeezed.find(wanted), std::string::npos) << wanted << "\n" << flat;
            }
            for (const std::string &unwanted : c.absent) {
                // The unwanted entries are single words, so wrapping between words cannot hide
                // them and the printed lines can be searched as they are.
                EXPECT_EQ(flat.find(unwanted), std::string::npos) << unwanted;
            }
        }
    }
}

TEST(StockDocumentTest, ThePdfsReadBackWithTheirLinesAndTotals)
{
    test::TempDir dir;
    const auto received = exportStockDocumentPDF(dir.path(), reception(), shop(), true);
    EXPECT_EQ(received.filename(), "reception-C1-R-000004.pdf");
    const test::PdfReading receptionPdf(received);
    // 78000 is the rice line, 6 × 13000, and 90000 the sum of both lines, so the line amount and
    // the total are checked separately.
    for (const std::string &wanted :
         {std::string("RÉCEPTION DE MARCHANDISES"), std::string("N° C1-R-000004"),
          std::string("Référence: BL-118"), std::string("Prix d'achat unitaire"),
          common::formatCurrency(78000), "Total: " + common::formatCurrency(90000)}) {
        EXPECT_TRUE(receptionPdf.find(wanted)) << wanted;
    }

    const auto counted = exportStockDocumentPDF(dir.path(), count(), shop(), true);
    // The file name prefix follows the kind of document: "reception" for goods received,
    // "inventaire" for a count.
    EXPECT_EQ(counted.filename(), "inventaire-C1-I-000002.pdf");
    const test::PdfReading countPdf(counted);
    for (const std::string &wanted :
         {std::string("INVENTAIRE"), std::string("Théorique"), std::string("Compté"),
          std::string("Écart"), std::string("Valeur"), common::formatCurrency(-12800)}) {
        EXPECT_TRUE(countPdf.find(wanted)) << wanted;
    }
    // The same count in the same folder, with only the costs switched off.
    const test::PdfReading blind(exportStockDocumentPDF(dir.path(), count(), shop(), false));
    EXPECT_FALSE(blind.find("Valeur"));
    // Hiding the costs must not hide the quantity difference, 9 - 10 = -1. The document number
    // C1-I-000002 does not contain "-1", so it cannot satisfy this search.
    EXPECT_TRUE(blind.find("-1"));
}

} // namespace
} // namespace tilva::documents
