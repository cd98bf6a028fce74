#pragma once

#include "common/Json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::documents::test {

struct CommandResult
{
    int exitCode = -1;
    std::string output; // standard output and error together
};

CommandResult runCommand(const std::string &command);
std::string shellQuote(const std::string &text);

// A fresh folder, removed with its contents at the end of the scope.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Caps the size of any file this process writes for the length of the scope, with SIGXFSZ
// ignored so that a write past the cap fails with EFBIG as one on a full disk does.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    unsigned long previous_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

std::vector<std::filesystem::path> filesIn(const std::filesystem::path &dir);

// A text found in a PDF by pdftotext: its page (0 for the first), horizontal extent and
// baseline in millimetres from the page's left and top edges, and its font size in points.
struct PdfText
{
    int page = 0;
    double left = 0;
    double right = 0;
    double baseline = 0;
    double fontSize = 0;
    double centre() const { return (left + right) / 2; }
};

struct PdfWord
{
    int page = 0;
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // points
};

// The words of a PDF as `pdftotext -bbox` reads them.
class PdfReading
{
public:
    explicit PdfReading(const std::filesystem::path &pdf);

    int pageCount() const { return pages_; }
    const std::vector<PdfWord> &words() const { return words_; }
    // Every place where the words of `text` (split at spaces and no-break spaces) stand in a
    // row on one baseline, in reading order.
    std::vector<PdfText> findAll(std::string_view text) const;
    std::optional<PdfText> find(std::string_view text) const;

private:
    int pages_ = 0;
    std::vector<PdfWord> words_;
};

// The fonts `pdffonts` lists: name and whether it is embedded.
std::vector<std::pair<std::string, bool>> pdfFonts(const std::filesystem::path &pdf);

// An image of a PDF as `pdfimages -list` lists it: its page (0 for the first), type ("image",
// "smask"), size in pixels, encoding ("jpeg", "image", …) and resolution as drawn.
struct PdfImage
{
    int page = 0;
    std::string type;
    int width = 0, height = 0;
    std::string encoding;
    double xPpi = 0, yPpi = 0;
};
std::vector<PdfImage> pdfImages(const std::filesystem::path &pdf);

// A filled rectangle of a page's content, in millimetres from the top-left corner, with its
// fill colour in 0..255.
struct PdfFill
{
    int page = 0;
    double left = 0, top = 0, width = 0, height = 0;
    int r = 0, g = 0, b = 0;
};
// The filled rectangles, read from the uncompressed content streams that qpdf writes.
std::vector<PdfFill> pdfFills(const std::filesystem::path &pdf);

// The workbook as openpyxl reads it: {"sheets": [{"name", "rows": [[cell, ...], ...]}]}, a cell
// being null, {"n": number} or {"s": text, "type": openpyxl data type}.
Json readWorkbook(const std::filesystem::path &xlsx);

} // namespace tilva::documents::test
