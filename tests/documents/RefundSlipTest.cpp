// The void and refund slips as text, laid out at 32 and 48 columns, and as a PDF read back with
// pdftotext.
#include "DocumentReaders.h"

#include "common/Format.h"
#include "documents/ReceiptLayout.h"
#include "documents/RefundSlip.h"

#include <gmock/gmock.h>

namespace tilva::documents::test {
namespace {

using ::testing::ElementsAreArray;

// The kind picks the number: "void" gives C1-AV-000003, anything else C1-AV-000007, and the tests
// look for both in the slip. The lines add up to the total, 2 × 1500 + 2000 = 5000. The last value
// of a line tells whether the goods went back into stock; the oil has false, which produces "non
// remis en stock".
domain::Refund refundOf(std::string kind, domain::Field<std::string> approvedBy)
{
    const common::Instant at = common::fromLocal(2026, 3, 2, 9, 15);
    return domain::Refund({
        .id = "ref_1",
        .businessId = "bus_1",
        .tillId = "till-1",
        .number = kind == "void" ? "C1-AV-000003" : "C1-AV-000007",
        .kind = kind,
        .saleId = "sale_e816cdf4-5a2b-4c1d-9e3f-0123456789ab",
        .lines = {{"prod_riz", "Riz parfumé 5 kg", 2, 1500, 3000, true},
                  {"prod_huile", "Huile 1 L", 1, 2000, 2000, false}},
        .total = 5000,
        .method = "cash",
        .reason = "Erreur d'article",
        .note = domain::Field<std::string>::null(),
        .cashierId = std::string("u-1"),
        .approvedBy = approvedBy,
        .createdAt = at,
        .updatedAt = at,
    });
}

// The business has no address, so the expected slip goes straight from its name to the telephone.
std::vector<std::string> slipLines(const RefundSlip &slip)
{
    return textLines(
        refundSlipText(slip, domain::Business{.name = "Boutique Awa", .phone = "0700000000"}));
}

TEST(RefundSlipTest, TheSlipSaysWhatWasGivenBackByWhomAndWhy)
{
    const common::Instant sold = common::fromLocal(2026, 3, 1, 10);
    const RefundSlip refund{.refund = refundOf("refund", std::string("u-admin")),
                            .saleNumber = "C1-000153",
                            .saleDate = sold,
                            .cashierName = "fatou",
                            .approverName = "awa"};
    // The whole slip in order, so an extra or missing line fails as well. Dates and amounts go
    // through the same formatting functions as the slip, which keeps this list independent of how
    // they are written.
    const std::vector<std::string> expected = {
        "Boutique Awa",
        "Tel: 0700000000",
        "",
        "AVOIR N° C1-AV-000007",
        "",
        "Vente d'origine: N° C1-000153 du " + common::formatDate(sold),
        "",
        "--- Articles ---",
        "Riz parfumé 5 kg",
        "  2 x " + common::formatCurrency(1500) + " = -" + common::formatCurrency(3000),
        "Huile 1 L",
        "  1 x " + common::formatCurrency(2000) + " = -" + common::formatCurrency(2000),
        "  non remis en stock",
        "",
        std::string(26, '-'),
        "Total remboursé: -" + common::formatCurrency(5000),
        "Mode: Espèces",
        "Motif: Erreur d'article",
        "Par: fatou",
        "Autorisé par: awa",
        "Date: " + common::formatDate(refund.refund.createdAt()),
    };
    EXPECT_THAT(slipLines(refund), ElementsAreArray(expected));

    // A void by a user with the right, of a sale recorded before tills were numbered: its
    // reference, no approver, and a copy says so.
    RefundSlip voided{.refund = refundOf("void", domain::Field<std::string>::null()),
                      .saleNumber
                      = common::formatReference("sale_e816cdf4-5a2b-4c1d-9e3f-0123456789ab"),
                      .cashierName = "fatou",
                      .duplicate = true};
    const std::vector<std::string> lines = slipLines(voided);
    // The index relies on the header: name, telephone and a blank line come first.
    EXPECT_EQ(lines[3], "ANNULATION N° C1-AV-000003");
    EXPECT_EQ(lines[4], "DUPLICATA");
    // The copy mark at index 4 pushes this line from index 5, where the refund above has it, to 6.
    // No sale date is set, so the line ends at the number without "du".
    EXPECT_EQ(lines[6], "Vente d'origine: N° " + voided.saleNumber);
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::StartsWith("Autorisé"))));
}

// The slip has no sale date, so the origin line is looked for without one, both here and in the
// PDF.
TEST(RefundSlipTest, TheSlipFitsBothRollsAndReadsBackFromItsPdf)
{
    const RefundSlip slip{.refund = refundOf("refund", std::string("u-admin")),
                          .saleNumber = "C1-000153",
                          .cashierName = "fatou",
                          .approverName = "awa"};
    for (const RollWidth width : {RollWidth::Mm58, RollWidth::Mm80}) {
        SCOPED_TRACE(rollColumns(width));
        const std::vector<PrintLine> printed = layoutReceipt(slipLines(slip), width);
        std::string all;
        for (const PrintLine &line : printed) {
            // Characters, not bytes.
            const auto characters = std::count_if(line.text.begin(), line.text.end(), [](char c) {
                // UTF-8 continuation bytes have 10 as their top bits, so skipping them counts each
                // character once: é is C3 A9, where C3 counts and A9 does not. Counting bytes
                // would reject accented lines that do fit.
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            });
            EXPECT_LE(characters, rollColumns(width)) << line.text;
            all += line.text + "\n";
        }
        // The printed lines are joined with newlines, so this match also requires the total to
        // stay on one line at both widths.
        EXPECT_THAT(all, ::testing::HasSubstr("Total remboursé: -" + common::formatCurrency(5000)));
    }

    // Declared before the PDF reading, so it is destroyed after it.
    const TempDir dir;
    // The name is built from the slip's number, and the exporter must save under that same name.
    EXPECT_EQ(refundSlipFileName(slip.refund), "avoir-C1-AV-000007.pdf");
    const std::filesystem::path file = exportRefundSlipPDF(dir.path(), slip, std::nullopt);
    EXPECT_EQ(file.filename(), "avoir-C1-AV-000007.pdf");
    const PdfReading pdf(file);
    // The plain literals are wrapped in std::string because the elements of the list must share
    // one type with the concatenated one.
    for (const std::string &text :
         {std::string("AVOIR N° C1-AV-000007"), std::string("Vente d'origine: N° C1-000153"),
          "Total remboursé: -" + common::formatCurrency(5000), std::string("non remis en stock"),
          std::string("Autorisé par: awa")}) {
        EXPECT_TRUE(pdf.find(text)) << text;
    }
}

} // namespace
} // namespace tilva::documents::test
