/*
 * Writes small workbooks through XlsxWorkbook and checks both what a reader finds in a saved file
 * and what stays on disk when saving fails or never happens. A workbook is built by addSheet, then
 * writeRow into the latest sheet, then close, and no workbook appears without that last call. The
 * scratch directory is given apart from the output path; where both lie in one TempDir, listing it
 * shows leftovers of either kind. Failures are provoked with a missing directory, a full device
 * and a file size limit.
 */
#include "documents/XlsxWorkbook.h"
#include "DocumentReaders.h"
#include "documents/DocumentError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tilva::documents {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(XlsxWorkbookTest, WritesSheetsInOrderWithTypedCells)
{
    TempDir tmp;
    const fs::path file = tmp.path() / "classeur.xlsx";
    {
        XlsxWorkbook book(file, tmp.path());
        book.addSheet("Détails");
        book.writeRow({"Produit", "Quantité"});
        book.writeRow({std::string("Riz parfumé"), 3});
        // Neither value has content a cell can hold: the empty string and the NaN must both read
        // back as null, while the row itself still counts among the four.
        book.writeRow({"", std::numeric_limits<double>::quiet_NaN()});
        // The lone 0xC3 opens a two-byte UTF-8 sequence that never ends. It must come back as
        // U+FFFD, since raw invalid bytes would make the sheet's XML unreadable.
        book.writeRow({std::string_view("coupé\xC3"), 10000.0 / 3});
        book.addSheet("Vide");
        book.addSheet("Résumé");
        // Excel holds at most 32767 characters in a cell, so 40000 are cut to that length instead
        // of raising.
        book.writeRow({"Long", std::string(40000, 'x')});
        book.close();
    }
    // The rows waited in unnamed temporary files: nothing is left beside the workbook.
    EXPECT_EQ(test::filesIn(tmp.path()), std::vector<fs::path>{file});

    const Json json = test::readWorkbook(file);
    const auto &sheets = json["sheets"];
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0]["name"], "Détails");
    EXPECT_EQ(sheets[1]["name"], "Vide");
    EXPECT_EQ(sheets[2]["name"], "Résumé");

    const auto &rows = sheets[0]["rows"];
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0]["s"], "Produit");
    EXPECT_EQ(rows[0][1]["s"], "Quantité");
    EXPECT_EQ(rows[1][0]["s"], "Riz parfumé");
    EXPECT_EQ(rows[1][1]["n"], 3);
    EXPECT_TRUE(rows[2][0].is_null());
    EXPECT_TRUE(rows[2][1].is_null());
    EXPECT_EQ(rows[3][0]["s"], "coupé\uFFFD");
    EXPECT_NEAR(rows[3][1]["n"].get<double>(), 10000.0 / 3, 1e-9);

    EXPECT_TRUE(sheets[1]["rows"].empty());
    EXPECT_EQ(sheets[2]["rows"][0][1]["s"].get<std::string>().size(), 32767u);
}

TEST(XlsxWorkbookTest, FailuresRaiseAndAnUnclosedWorkbookWritesNothing)
{
    TempDir tmp;
    {
        // Leaves the scope without close, so the destructor alone runs and must not save.
        XlsxWorkbook book(tmp.path() / "abandonné.xlsx", tmp.path());
        book.addSheet("Ventes");
        book.writeRow({"N° Vente"});
    }
    EXPECT_TRUE(test::filesIn(tmp.path()).empty());

    XlsxWorkbook book(tmp.path() / "absent" / "x.xlsx", tmp.path());
    // A slash is not allowed in a sheet name. The refusal leaves the book usable: the same object
    // takes another sheet next.
    EXPECT_THROW(book.addSheet("a/b"), DocumentError);
    book.addSheet("Ventes");
    book.writeRow({1});
    try {
        // The missing parent directory is reported here, not by the constructor or by the rows
        // written before.
        book.close();
        ADD_FAILURE() << "no error";
    } catch (const DocumentError &e) {
        EXPECT_THAT(e.what(), testing::StartsWith("Impossible d'enregistrer le fichier: "));
    }

    // A full disk.
    XlsxWorkbook full("/dev/full", tmp.path());
    // Linux's /dev/full can be opened, but each write to it fails for lack of space.
    full.addSheet("Ventes");
    full.writeRow({"N° Vente", 1});
    EXPECT_THROW(full.close(), DocumentError);
}

// A scratch file cut short by a full disk or a size limit: the rows it lost must not come out as
// a workbook told as written.
TEST(XlsxWorkbookTest, AScratchFileCutShortFailsAndLeavesNoWorkbook)
{
    struct Case
    {
        const char *name;
        int sheets;
        int rows;
        std::size_t cellChars;
    };
    // Each case passes the 16384-byte limit another way: 4000 rows of 40 characters make 160000 on
    // one sheet, two sheets hold 80000 each, and a single cell of 20000 leaves no later row that
    // could reveal the failure.
    const Case cases[] = {
        {"many rows", 1, 4000, 40},
        {"the second sheet", 2, 2000, 40},
        {"only the last row", 1, 1, 20000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const fs::path file = tmp.path() / "ventes.xlsx";
        bool failed = false;
        {
            // Held in the inner block so that the limit is lifted before the checks on the
            // directory below.
            const test::FileSizeLimit limit(16 * 1024);
            try {
                XlsxWorkbook book(file, tmp.path());
                for (int s = 0; s < c.sheets; ++s) {
                    book.addSheet("Feuille " + std::to_string(s + 1));
                    for (int r = 0; r < c.rows; ++r) {
                        book.writeRow({std::string(c.cellChars, 'x'), r});
                    }
                }
                book.close();
            } catch (const DocumentError &e) {
                failed = true;
                EXPECT_THAT(e.what(), testing::StartsWith("Impossible d'enregistrer le fichier: "));
            }
        }
        EXPECT_TRUE(failed) << "told as written: " << (fs::exists(file) ? fs::file_size(file) : 0)
                            << " bytes";
        EXPECT_TRUE(test::filesIn(tmp.path()).empty());
    }
}

} // namespace
} // namespace tilva::documents
