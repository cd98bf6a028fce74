/*
 * Checks how a download gets its name and reaches its folder, on real files in a temporary folder.
 * saveDownload takes a folder, a wished name and a writer callback, and returns the path it
 * delivered. The tests read that path back and also list the folder, so a leftover or missing file
 * shows up as well as wrong content. Failures are provoked by an unusable folder and by a writer
 * that throws.
 */
#include "documents/Download.h"
#include "DocumentReaders.h"
#include "documents/DocumentError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace tilva::documents {
namespace {

namespace fs = std::filesystem;
using test::filesIn;
using test::TempDir;

// A file that can't be opened reads as an empty string, so comparing it with real content fails.
std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lambda holds its own copy of the content, so the writer stays valid after the argument is
// gone.
DownloadWriter writing(std::string content)
{
    return [content](const fs::path &file) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
    };
}

TEST(DownloadTest, SafeFileNameReplacesWhatFileSystemsRefuse)
{
    EXPECT_EQ(safeFileName("rapport-ventes-05/01/2026 09:07-06/01/2026 18:30.pdf"),
              "rapport-ventes-05-01-2026 09-07-06-01-2026 18-30.pdf");
    // Covers the reserved punctuation, a tab, the control character 0x01 and DEL, each turned into
    // one hyphen. The j and k after the hex escapes are no hex digits, so the escapes end there.
    EXPECT_EQ(safeFileName("a\\b*c?d\"e<f>g|h\ti\x01j\x7Fk.xlsx"), "a-b-c-d-e-f-g-h-i-j-k.xlsx");
    EXPECT_EQ(safeFileName("reçu é.pdf"), "reçu é.pdf");
    // A name of two dots would mean the parent folder, and an empty one names no file; both fall
    // back to "document".
    EXPECT_EQ(safeFileName(".."), "document");
    EXPECT_EQ(safeFileName(""), "document");
}

TEST(DownloadTest, WritesUnderTheSafeNameInACreatedFolderAndNeverOverwrites)
{
    TempDir tmp;
    // Neither of the two levels exists yet, so the first call has to create both.
    const fs::path dir = tmp.path() / "nouveau" / "Téléchargements";

    const fs::path first = saveDownload(dir, "ventes-05/01/2026 09:07.xlsx", writing("un"));
    EXPECT_EQ(first, dir / "ventes-05-01-2026 09-07.xlsx");
    const fs::path second = saveDownload(dir, "ventes-05/01/2026 09:07.xlsx", writing("deux"));
    // The counter goes before the extension, or at the end of a name that has none.
    EXPECT_EQ(second, dir / "ventes-05-01-2026 09-07 (1).xlsx");
    const fs::path third = saveDownload(dir, "ventes-05/01/2026 09:07.xlsx", writing("trois"));
    EXPECT_EQ(third, dir / "ventes-05-01-2026 09-07 (2).xlsx");
    const fs::path bare = saveDownload(dir, "sans-extension", writing("x"));
    const fs::path bare1 = saveDownload(dir, "sans-extension", writing("y"));
    EXPECT_EQ(bare1, dir / "sans-extension (1)");

    EXPECT_EQ(readAll(first), "un");
    EXPECT_EQ(readAll(second), "deux");
    EXPECT_EQ(readAll(third), "trois");
    EXPECT_EQ(readAll(bare), "x");
    // Only the delivered files: no temporary file is left behind.
    EXPECT_EQ(filesIn(dir).size(), 5u);
    // The keyword struct is needed because a function called stat exists too.
    struct stat st
    {};
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IRUSR, 0u);
}

TEST(DownloadTest, SimultaneousDeliveriesOfOneNameGetDistinctFiles)
{
    TempDir tmp;
    constexpr int kThreads = 8;
    std::vector<fs::path> paths(kThreads);
    std::vector<std::thread> threads;
    // Each thread writes to its own slot of a vector sized beforehand, so no lock is needed. Each
    // content is one repeated letter, from 'a' to 'h', which would reveal files mixed up or
    // overwritten.
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&paths, &tmp, i] {
            paths[i] = saveDownload(tmp.path(), "recu-sale_abc.pdf",
                                    writing(std::string(100000, 'a' + i)));
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    std::set<fs::path> distinct(paths.begin(), paths.end());
    EXPECT_EQ(distinct.size(), std::size_t(kThreads));
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(readAll(paths[i]), std::string(100000, 'a' + i));
    }
    EXPECT_EQ(filesIn(tmp.path()).size(), std::size_t(kThreads));
}

TEST(DownloadTest, UnusableFolderRaisesAFrenchErrorAndWritesNothing)
{
    TempDir tmp;
    const fs::path regular = tmp.path() / "fichier";
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // used as a folder.
    std::ofstream(regular) << "pas un dossier";
    for (const fs::path &dir : {regular, regular / "dessous"}) {
        bool called = false;
        try {
            // The writer must not run when the folder can't be used; the flag records whether it
            // did.
            saveDownload(dir, "recu-x.pdf", [&](const fs::path &) { called = true; });
            ADD_FAILURE() << "no error for " << dir;
        } catch (const DocumentError &e) {
            EXPECT_THAT(e.what(), testing::StartsWith("Impossible d'enregistrer le fichier: "));
        }
        EXPECT_FALSE(called);
    }
    EXPECT_EQ(filesIn(tmp.path()), std::vector<fs::path>{regular});
    EXPECT_EQ(readAll(regular), "pas un dossier");
}

TEST(DownloadTest, FailingWriterLeavesNoPartialFile)
{
    TempDir tmp;
    EXPECT_THROW(saveDownload(tmp.path(), "recu-x.pdf",
                              [](const fs::path &file) {
                                  // The stream closes before the throw, so a partly written file
                                  // is really on disk when the writer fails.
                                  std::ofstream(file) << "moitié";
                                  throw DocumentError("Impossible d'enregistrer le fichier: "
                                                      "le disque est plein");
                              }),
                 DocumentError);
    EXPECT_TRUE(filesIn(tmp.path()).empty());
}

} // namespace
} // namespace tilva::documents
