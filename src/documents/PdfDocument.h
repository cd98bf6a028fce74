#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::documents {

enum class FontStyle { Normal, Bold };
enum class TextAlign { Left, Center };

// Where a table stopped: the page it ended on (0 for the first) and the bottom of its last row,
// in millimetres from the top edge of that page.
struct TableEnd
{
    int page = 0;
    double y = 0;
};

// An A4 portrait PDF drawn in millimetres (x from the left edge, y from the top edge; a text's y
// is its baseline) with the standard, non-embedded Helvetica fonts. Texts are UTF-8 and are
// drawn in WinAnsi (see toWinAnsi). Every failure raises DocumentError. One document is used by
// one thread at a time.
class PdfDocument final
{
public:
    static constexpr double kPageWidth = 210.0;
    static constexpr double kPageHeight = 297.0;
    // The table's side, top and bottom margins (40 pt).
    static constexpr double kTableMargin = 40.0 * 25.4 / 72.0;

    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;
    // A moved-from document may only be destroyed.
    PdfDocument(PdfDocument &&) noexcept;
    PdfDocument &operator=(PdfDocument &&) noexcept;

    void setFont(FontStyle style);
    // In points; 16 until set. A size the PDF format refuses fails at the next text.
    void setFontSize(double points);

    // Black text in the current font and size, on the page where drawing stands (the last one).
    void text(std::string_view utf8, double x, double y, TextAlign align = TextAlign::Left);

    // The PNG or JPEG picture in `bytes`, as large as fits in `maxWidth` × `maxHeight` with its
    // own proportions (a PNG's transparency kept), centred on `centreX`, its top edge at `top`;
    // returns the height drawn. A picture of another format, a damaged one or one over 24
    // megapixels raises DocumentError and draws nothing.
    double image(std::string_view bytes, double centreX, double top, double maxWidth,
                 double maxHeight);

    // The striped table: full width between 40 pt margins, columns sized to their contents,
    // Helvetica 10 pt cells with 5 pt padding, wrapped text, a filled header row in white bold,
    // grey body text, every other body row shaded from the first; when a row does not fit above
    // the bottom margin the table goes on at the top of a new page under a repeated header (a
    // row of several lines of which one fits is split). The font and size set before the table
    // stay in force after it. Rows shorter than the header get empty cells.
    TableEnd table(const std::vector<std::string> &header,
                   const std::vector<std::vector<std::string>> &rows, double startY);

    // Starts a new page, where drawing then stands.
    void newPage();
    int pageCount() const;

    // Writes the whole document into an existing or new file.
    void writeTo(const std::filesystem::path &file) const;
    // Delivers the document as a download under the suggested name (see saveDownload) and
    // returns the path written.
    std::filesystem::path save(const std::filesystem::path &folder,
                               std::string_view suggestedName) const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace tilva::documents
