/*
 * Draws small documents with PdfDocument, writes them to a temporary folder and reads them back,
 * so that the checks bear on the finished PDF. Positions are in millimetres from the top left of
 * an A4 page, font sizes and the table's own measures are in points, and pages count from 0. The
 * fixture passes a written file through qpdf before a test looks at its texts, fills or fonts. The
 * tests go from placed text, through tables that stripe, wrap and break across pages, to write
 * errors and the saving of a download.
 */
#include "documents/PdfDocument.h"
#include "DocumentReaders.h"
#include "documents/DocumentError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace tilva::documents {
namespace {

namespace fs = std::filesystem;
using test::PdfFill;
using test::PdfReading;
using test::TempDir;

constexpr double kPt = 25.4 / 72.0;  // millimetres per point
// 40 pt is 14.11 mm, so on a page 297 mm high the rows must end by 282.89 mm.
constexpr double kMargin = 40 * kPt; // table margins
// One line of 11.5 pt plus 5 pt of padding above and below: 21.5 pt, or 7.585 mm. A row of n lines
// is n × 11.5 + 10 pt high, which the test of the split row relies on.
constexpr double kRowHeight = 21.5 * kPt;
constexpr double kLineHeight = 11.5 * kPt;
// From the top of a one-line row to its baseline, and from the baseline to the row's bottom.
constexpr double kToBaseline = (5 + 8.305) * kPt;
// 21.5 - 13.305 = 8.195 pt, or 2.89 mm. Added to the baseline of a row's last line it gives the
// row's bottom edge.
constexpr double kBelowBaseline = kRowHeight - kToBaseline;
constexpr double kTableWidth = 210 - 2 * kMargin;

class PdfDocumentTest : public testing::Test
{
protected:
    // The counter gives the documents of one test separate names, doc1.pdf, doc2.pdf and so on.
    // qpdf exits with 0 when it has neither errors nor warnings to report. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    fs::path write(const PdfDocument &doc)
    {
        const fs::path file = tmp.path() / ("doc" + std::to_string(++count) + ".pdf");
        doc.writeTo(file);
        const auto check = test::runCommand("qpdf --check " + test::shellQuote(file.string()));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        return file;
    }

    // Matches the colour exactly and keeps the order in which the fills were read; the stripe
    // checks depend on that order when they index the result.
    static std::vector<PdfFill> fillsOf(const std::vector<PdfFill> &fills, int r, int g, int b)
    {
        std::vector<PdfFill> out;
        for (const auto &f : fills) {
            if (f.r == r && f.g == g && f.b == b) {
                out.push_back(f);
            }
        }
        return out;
    }

    TempDir tmp;
    int count = 0;
};

TEST_F(PdfDocumentTest, TextsStandAtTheirBaselineInTheStandardHelvetica)
{
    PdfDocument doc;
    doc.setFont(FontStyle::Bold);
    doc.setFontSize(20);
    doc.text("REÇU DE VENTE", 105, 38, TextAlign::Center);
    doc.setFont(FontStyle::Normal);
    doc.setFontSize(12);
    doc.text("Client:", 20, 50);
    doc.text("Total 12\u202F500\u00A0F\u202FCFA", 20, 60);
    doc.text("Prix 日本 fin", 105, 70, TextAlign::Center);

    const fs::path file = write(doc);
    const PdfReading pdf(file);
    EXPECT_EQ(pdf.pageCount(), 1);

    const auto title = pdf.find("REÇU DE VENTE");
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->centre(), 105, 0.2);
    EXPECT_NEAR(title->baseline, 38, 0.1);
    EXPECT_NEAR(title->fontSize, 20, 0.1);

    const auto client = pdf.find("Client:");
    ASSERT_TRUE(client);
    EXPECT_NEAR(client->left, 20, 0.05);
    EXPECT_NEAR(client->baseline, 50, 0.1);
    EXPECT_NEAR(client->fontSize, 12, 0.1);

    EXPECT_TRUE(pdf.find("Total 12\u202F500\u00A0F\u202FCFA"));
    // The two Japanese characters become two question marks, one per character and not one per
    // UTF-8 byte. The centre must still be at 105, so the width has to be measured on the text
    // after replacement.
    const auto replaced = pdf.find("Prix ?? fin");
    ASSERT_TRUE(replaced);
    EXPECT_NEAR(replaced->centre(), 105, 0.2);

    const auto fonts = test::pdfFonts(file);
    // Exactly these two entries may appear, one for each style set above: a further font brought
    // in for the accents or the replaced characters would fail here.
    EXPECT_THAT(fonts, testing::UnorderedElementsAre(testing::Pair("Helvetica", false),
                                                     testing::Pair("Helvetica-Bold", false)));
}

TEST_F(PdfDocumentTest, TableHasAFilledHeaderStripesAndColumnsSizedToTheirContents)
{
    PdfDocument doc;
    doc.setFontSize(12);
    // The last row has two cells for four columns and must still take up a full row. The size of
    // 12 set before does not reach the table, whose texts are expected at 10.
    const TableEnd end = doc.table({"Produit", "Qté", "Prix Unit.", "Total"},
                                   {{"Chaussures de sport en cuir", "2", "15 000", "30 000"},
                                    {"Riz", "1", "500", "500"},
                                    {"Savon", "3"}},
                                   60);
    EXPECT_EQ(end.page, 0);
    // The header and three rows: 60 + 4 × 7.585 = 90.34 mm. Whatever follows the table is placed
    // from this y, as the next line does.
    EXPECT_NEAR(end.y, 60 + 4 * kRowHeight, 0.01);
    doc.text("Après", 20, end.y + 10);

    const fs::path file = write(doc);
    const PdfReading pdf(file);
    const auto fills = test::pdfFills(file);

    const auto header = fillsOf(fills, 16, 185, 129);
    // The header is a single rectangle across the table, not one per column.
    ASSERT_EQ(header.size(), 1u);
    EXPECT_NEAR(header[0].left, kMargin, 0.01);
    EXPECT_NEAR(header[0].width, kTableWidth, 0.01);
    EXPECT_NEAR(header[0].top, 60, 0.01);
    EXPECT_NEAR(header[0].height, kRowHeight, 0.01);
    // The first and third body rows are shaded; the second stays white.
    const auto stripes = fillsOf(fills, 245, 245, 245);
    ASSERT_EQ(stripes.size(), 2u);
    EXPECT_NEAR(stripes[0].top, 60 + kRowHeight, 0.01);
    EXPECT_NEAR(stripes[1].top, 60 + 3 * kRowHeight, 0.01);
    EXPECT_NEAR(stripes[1].width, kTableWidth, 0.01);

    const auto produit = pdf.find("Produit");
    const auto qte = pdf.find("Qté");
    const auto prix = pdf.find("Prix Unit.");
    const auto total = pdf.find("Total");
    ASSERT_TRUE(produit && qte && prix && total);
    EXPECT_NEAR(produit->left, kMargin + 5 * kPt, 0.01);
    EXPECT_NEAR(produit->baseline, 60 + kToBaseline, 0.05);
    EXPECT_NEAR(produit->fontSize, 10, 0.05);
    EXPECT_NEAR(qte->baseline, produit->baseline, 0.01);
    // The long product names get the widest column, the quantities the narrowest.
    const double productWidth = qte->left - produit->left;
    const double quantityWidth = prix->left - qte->left;
    const double priceWidth = total->left - prix->left;
    EXPECT_GT(productWidth, priceWidth);
    EXPECT_GT(priceWidth, quantityWidth);

    const auto riz = pdf.find("Riz");
    ASSERT_TRUE(riz);
    EXPECT_NEAR(riz->left, produit->left, 0.01);
    EXPECT_NEAR(riz->baseline, 60 + 2 * kRowHeight + kToBaseline, 0.05);
    EXPECT_TRUE(pdf.find("Chaussures de sport en cuir"));
    // The size set before the table is the one in force after it.
    const auto after = pdf.find("Après");
    ASSERT_TRUE(after);
    EXPECT_NEAR(after->fontSize, 12, 0.1);
}

TEST_F(PdfDocumentTest, LongTableGoesOnOnNewPagesUnderARepeatedHeader)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 200; ++i) {
        rows.push_back({"Ligne " + std::to_string(i), std::to_string(i * 100)});
    }
    PdfDocument doc;
    const TableEnd end = doc.table({"Produit", "Total"}, rows, 80);

    const fs::path file = write(doc);
    const PdfReading pdf(file);
    // Starting at 80 mm, 25 rows fit under the first header and 34 on a full page, which makes 7
    // pages for 200 rows. The test asks for at least 5, enough to cross several page breaks.
    ASSERT_GE(pdf.pageCount(), 5);
    EXPECT_EQ(end.page, pdf.pageCount() - 1);
    EXPECT_EQ(doc.pageCount(), pdf.pageCount());

    const auto headers = pdf.findAll("Produit");
    ASSERT_EQ(int(headers.size()), pdf.pageCount());
    for (int page = 0; page < pdf.pageCount(); ++page) {
        EXPECT_EQ(headers[page].page, page);
        EXPECT_NEAR(headers[page].baseline, (page == 0 ? 80 : kMargin) + kToBaseline, 0.05);
    }

    // Every row once, in order, each inside the page's margins.
    int lastPage = 0;
    double lastBaseline = 0;
    for (int i = 1; i <= 200; ++i) {
        const auto found = pdf.findAll("Ligne " + std::to_string(i));
        // A single hit for "Ligne 1" also means that the search does not match inside "Ligne 10"
        // or "Ligne 100".
        ASSERT_EQ(found.size(), 1u) << i;
        const auto &row = found[0];
        EXPECT_TRUE(row.page > lastPage || (row.page == lastPage && row.baseline > lastBaseline))
            << i;
        EXPECT_LE(row.baseline + kBelowBaseline, 297 - kMargin + 0.01) << i;
        lastPage = row.page;
        lastBaseline = row.baseline;
    }
    EXPECT_EQ(lastPage, end.page);
    EXPECT_NEAR(end.y, lastBaseline + kBelowBaseline, 0.05);

    const auto fills = test::pdfFills(file);
    EXPECT_EQ(int(fillsOf(fills, 16, 185, 129).size()), pdf.pageCount());
    // Shading follows the row's place in the whole table: the odd rows of 200 make 100 stripes.
    // Starting afresh on each page would give 13 + 5 × 17 + 3 = 101.
    EXPECT_EQ(fillsOf(fills, 245, 245, 245).size(), 100u);
}

TEST_F(PdfDocumentTest, LongCellsWrapAndTallRowsSplitAcrossPages)
{
    std::string longText;
    for (int i = 1; i <= 60; ++i) {
        longText += (i > 1 ? " " : "") + std::string("mot") + std::to_string(i);
    }
    PdfDocument doc;
    doc.table({"Désignation", "Qté"}, {{longText, "7"}}, 20);
    // A five-line row of which only two lines fit above the bottom margin.
    const double startY = 742 * kPt;
    const TableEnd end = doc.table({"Désignation", "Qté"}, {{"A1\nA2\nA3\nA4\nA5", "9"}}, startY);
    // A table that cannot show a row below its header starts on a new page.
    const TableEnd moved = doc.table({"Entête"}, {{"Seule"}}, 285);

    const fs::path file = write(doc);
    const PdfReading pdf(file);

    const auto seven = pdf.find("7");
    ASSERT_TRUE(seven);
    double previousBaseline = 0;
    int lines = 0;
    for (int i = 1; i <= 60; ++i) {
        const auto word = pdf.find("mot" + std::to_string(i));
        ASSERT_TRUE(word) << i;
        EXPECT_EQ(word->page, 0);
        EXPECT_GE(word->left, kMargin + 5 * kPt - 0.01);
        // Between the end of a word and the text of the next column lie the right padding of one
        // cell and the left padding of the other, 5 pt each.
        EXPECT_LE(word->right, seven->left - 2 * 5 * kPt + 0.01);
        // The words are visited in reading order, so a larger baseline means that a new line has
        // begun. The first line has none before it to measure against.
        if (word->baseline > previousBaseline + 0.01) {
            if (lines > 0) {
                EXPECT_NEAR(word->baseline - previousBaseline, kLineHeight, 0.02);
            }
            previousBaseline = word->baseline;
            ++lines;
        }
    }
    EXPECT_GE(lines, 2);

    for (const char *line : {"A1", "A2"}) {
        const auto found = pdf.find(line);
        ASSERT_TRUE(found) << line;
        EXPECT_EQ(found->page, 0) << line;
    }
    const auto headers = pdf.findAll("Désignation");
    // One header for the wrapped table, one for the split table, and that table's repeated header
    // at the top of page 1.
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[2].page, 1);
    EXPECT_NEAR(headers[2].baseline, kMargin + kToBaseline, 0.05);
    const auto a3 = pdf.find("A3");
    const auto a5 = pdf.find("A5");
    ASSERT_TRUE(a3 && a5);
    EXPECT_EQ(a3->page, 1);
    EXPECT_NEAR(a3->baseline, kMargin + kRowHeight + kToBaseline, 0.05);
    EXPECT_NEAR(a5->baseline - a3->baseline, 2 * kLineHeight, 0.02);
    EXPECT_EQ(end.page, 1);
    // 40 + 21.5 + 3 × 11.5 + 10 = 106 pt, or 37.39 mm: the rest of the split row has its own
    // padding, like a row of three lines.
    EXPECT_NEAR(end.y, kMargin + kRowHeight + 3 * kLineHeight + 10 * kPt, 0.02);

    // 285 mm is already below the 282.89 mm limit, so the header moves to the new page together
    // with its row.
    EXPECT_EQ(moved.page, 2);
    const auto alone = pdf.find("Entête");
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->page, 2);
    EXPECT_NEAR(alone->baseline, kMargin + kToBaseline, 0.05);
}

TEST_F(PdfDocumentTest, WriterErrorsBecomeExceptionsAndTheDocumentStaysUsable)
{
    PdfDocument doc;
    doc.setFontSize(1000);
    // The error has to come from drawing the text, not from setting the size, which stands outside
    // the check. The failed call must leave the document able to draw and to pass qpdf afterwards.
    EXPECT_THROW(doc.text("trop grand", 20, 20), DocumentError);
    doc.setFontSize(10);
    doc.text("lisible", 20, 30);
    const PdfReading pdf(write(doc));
    EXPECT_TRUE(pdf.find("lisible"));

    EXPECT_THROW(doc.writeTo(tmp.path() / "absent" / "x.pdf"), DocumentError);
    try {
        // On Linux, writes to /dev/full fail with "no space left on device", which stands in for a
        // full disk.
        doc.writeTo("/dev/full");
        ADD_FAILURE() << "no error on a full disk";
    } catch (const DocumentError &e) {
        EXPECT_STREQ(e.what(), "Impossible d'enregistrer le fichier: le disque est plein");
    }
}

TEST_F(PdfDocumentTest, ASaveCutShortFailsAndLeavesNoFile)
{
    const auto downloads = tmp.path() / "dl";
    PdfDocument doc;
    for (int page = 0; page < 40; ++page) {
        if (page > 0) {
            doc.newPage();
        }
        for (int line = 0; line < 40; ++line) {
            doc.text("Vente " + std::to_string(page * 40 + line), 20, 20 + line * 6);
        }
    }
    {
        // 1,600 texts on 40 pages must come to more than 16 KiB, or the save would succeed and the
        // test would prove nothing. The block ends the limit's life before the folder is looked
        // at.
        const test::FileSizeLimit limit(16 * 1024);
        try {
            doc.save(downloads, "rapport.pdf");
            ADD_FAILURE() << "no error";
        } catch (const DocumentError &e) {
            EXPECT_STREQ(e.what(),
                         "Impossible d'enregistrer le fichier: le fichier dépasse la taille "
                         "permise");
        }
    }
    EXPECT_TRUE(test::filesIn(tmp.path() / "dl").empty());
}

TEST_F(PdfDocumentTest, SaveDeliversADownload)
{
    PdfDocument doc;
    doc.text("Bonjour", 20, 20);
    // The folder does not exist yet, so save has to create it. Slashes and colons turn into dashes
    // and spaces stay: "05/01/2026 09:07" becomes "05-01-2026 09-07".
    const fs::path saved
        = doc.save(tmp.path() / "dl", "rapport-ventes-05/01/2026 09:07-06/01/2026 18:30.pdf");
    EXPECT_EQ(saved, tmp.path() / "dl" / "rapport-ventes-05-01-2026 09-07-06-01-2026 18-30.pdf");
    std::ifstream in(saved, std::ios::binary);
    std::string magic(5, '\0');
    in.read(magic.data(), 5);
    EXPECT_EQ(magic, "%PDF-");
    EXPECT_TRUE(PdfReading(saved).find("Bonjour"));
}

} // namespace
} // namespace tilva::documents
