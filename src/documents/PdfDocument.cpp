/*
 * Draws PDF pages through libharu from positions in millimetres measured from the page's top-left
 * corner. One State holds the library's document, its pages, fonts and glyph widths, and what the
 * current page's stream has already set; drawing goes to the last page added. Text is turned into
 * WinAnsi first, so that one byte is one glyph both when measured and when shown. Library errors
 * land in a sink that check() reads after the calls and turns into DocumentError. Saving builds
 * the whole document in the library's stream, then copies it to a file.
 */
#include "documents/PdfDocument.h"

#include "documents/DocumentError.h"
#include "documents/Download.h"
#include "documents/WinAnsi.h"

#include <hpdf.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace tilva::documents {

namespace {

// An inch is 72 points and 25.4 mm, so 10 mm make about 28.35 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kPageWidthPt = PdfDocument::kPageWidth * kPointsPerMm;
constexpr double kPageHeightPt = PdfDocument::kPageHeight * kPointsPerMm;

// Table geometry, in points.
constexpr double kMargin = 40.0;
constexpr double kPadding = 5.0;
constexpr double kCellFontSize = 10.0;
// 11.5 points for the 10-point cell text.
constexpr double kLineHeight = kCellFontSize * 1.15;
// Helvetica's ascender and descender, in em; the line's glyphs are centred in its height.
constexpr double kAscent = 0.718;
constexpr double kDescent = 0.207;
// Distance from a line's top to its baseline: the glyphs take 9.25 of the 11.5 points, half of the
// 2.25 left goes above them, and the ascender adds 7.18, which gives 8.305.
constexpr double kBaselineInLine
    = (kLineHeight - (kAscent + kDescent) * kCellFontSize) / 2 + kAscent * kCellFontSize;

struct Rgb
{
    double r, g, b;
    bool operator==(const Rgb &) const = default;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kHeaderFill{16 / 255.0, 185 / 255.0, 129 / 255.0};
constexpr Rgb kBodyText{80 / 255.0, 80 / 255.0, 80 / 255.0};
constexpr Rgb kStripe{245 / 255.0, 245 / 255.0, 245 / 255.0};

double toPoints(double mm)
{
    return mm * kPointsPerMm;
}

double toMm(double points)
{
    return points / kPointsPerMm;
}

// Records the first error libharu reports; the calling code turns it into an exception once
// the C call has returned, so that nothing unwinds through the library.
struct ErrorSink
{
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = HPDF_OK;
};

// The first error is kept because later ones may merely follow from it. The end of the stream is
// left out: writeTo meets it in normal use, when it has read the whole document.
void HPDF_STDCALL onHpdfError(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    auto *sink = static_cast<ErrorSink *>(data);
    if (sink->error == HPDF_OK && error != HPDF_STREAM_EOF) {
        sink->error = error;
        sink->detail = detail;
    }
}

std::string hpdfMessage(HPDF_STATUS error, HPDF_STATUS detail)
{
    if (error == HPDF_FAILD_TO_ALLOC_MEM) {
        return "Impossible de créer le document PDF: mémoire insuffisante";
    }
    // Large enough for the longest text: 37 bytes in UTF-8 with eight hexadecimal and ten decimal
    // digits, plus the terminator.
    char code[48];
    std::snprintf(code, sizeof code, "erreur 0x%04X, détail %u", static_cast<unsigned>(error),
                  static_cast<unsigned>(detail));
    return std::string("Impossible de créer le document PDF (") + code + ")";
}

// One line of a cell: a range of its WinAnsi text.
struct Line
{
    std::size_t begin = 0;
    std::size_t size = 0;
};

} // namespace

// Lives on the heap behind a pointer, so its address stays the same when the PdfDocument is moved;
// libharu keeps the address of `sink` for its error callback.
struct PdfDocument::State
{
    ErrorSink sink;
    HPDF_Doc doc = nullptr;
    std::vector<HPDF_Page> pages;
    std::array<HPDF_Font, 2> fonts{};
    // Glyph widths of each style, in thousandths of the font size, by WinAnsi byte.
    std::array<std::array<float, 256>, 2> widths{};

    FontStyle style = FontStyle::Normal;
    double size = 16;

    // What the current page's content stream has set, so that it is not repeated.
    int pageFont = -1;
    double pageSize = 0;
    Rgb pageFill = kBlack;

    // Pages, fonts and images belong to the library's document and go with it. This also frees it
    // when the PdfDocument constructor throws after HPDF_New.
    ~State()
    {
        if (doc) {
            HPDF_Free(doc);
        }
    }

    // Fails on a bad status or on an error in the sink, the latter taking precedence as it came
    // first. Without an argument it looks at the sink alone, for calls that return no status. The
    // error is copied, then cleared both here and in the library before the throw, so that it is
    // not reported again by a later, unrelated call.
    void check(HPDF_STATUS status = HPDF_OK)
    {
        if (status == HPDF_OK && sink.error == HPDF_OK) {
            return;
        }
        const HPDF_STATUS error = sink.error != HPDF_OK ? sink.error : status;
        const HPDF_STATUS detail = sink.detail;
        sink = {};
        HPDF_ResetError(doc);
        throw DocumentError(hpdfMessage(error, detail));
    }

    HPDF_Page page() const { return pages.back(); }

    void addPage()
    {
        HPDF_Page page = HPDF_AddPage(doc);
        check(page ? HPDF_OK : HPDF_INVALID_PAGE);
        check(HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(kPageWidthPt)));
        check(HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(kPageHeightPt)));
        pages.push_back(page);
        // A new page starts with no font and a black fill, whatever the page before it used.
        // Keeping the old values would make useFont and useFill skip settings that this page still
        // needs.
        pageFont = -1;
        pageSize = 0;
        pageFill = kBlack;
    }

    void useFont(FontStyle s, double points)
    {
        // Index 0 is the normal style and 1 the bold one, in `fonts` as in `widths`.
        const int index = s == FontStyle::Bold ? 1 : 0;
        if (index != pageFont || points != pageSize) {
            check(HPDF_Page_SetFontAndSize(page(), fonts[index], static_cast<HPDF_REAL>(points)));
            // Noted after the call has succeeded, so that a failed one is not taken for a font
            // already set.
            pageFont = index;
            pageSize = points;
        }
    }

    void useFill(const Rgb &colour)
    {
        if (!(colour == pageFill)) {
            check(HPDF_Page_SetRGBFill(page(), static_cast<HPDF_REAL>(colour.r),
                                       static_cast<HPDF_REAL>(colour.g),
                                       static_cast<HPDF_REAL>(colour.b)));
            pageFill = colour;
        }
    }

    // Width in points of WinAnsi text.
    double width(std::string_view text, FontStyle s, double points) const
    {
        // The table gives thousandths of the font size: glyphs adding up to 2500 units at 10
        // points are 25 points wide.
        const auto &table = widths[s == FontStyle::Bold ? 1 : 0];
        double units = 0;
        for (char c : text) {
            units += table[static_cast<unsigned char>(c)];
        }
        return units * points / 1000.0;
    }

    // Text output at a position in points from the page's top-left corner (baseline).
    void show(const std::string &winAnsi, double x, double yFromTop)
    {
        // PDF counts upwards from the bottom of the page, hence the subtraction. The caller must
        // have opened a text object and chosen the font.
        check(HPDF_Page_TextOut(page(), static_cast<HPDF_REAL>(x),
                                static_cast<HPDF_REAL>(kPageHeightPt - yFromTop), winAnsi.c_str()));
    }
};

PdfDocument::PdfDocument()
    : d(std::make_unique<State>())
{
    d->doc = HPDF_New(onHpdfError, &d->sink);
    if (!d->doc) {
        throw DocumentError(hpdfMessage(HPDF_FAILD_TO_ALLOC_MEM, 0));
    }
    d->check(HPDF_SetCompressionMode(d->doc, HPDF_COMP_ALL));
    d->check(HPDF_SetInfoAttr(d->doc, HPDF_INFO_CREATOR, "Tilva"));
    const char *names[2] = {"Helvetica", "Helvetica-Bold"};
    for (int i = 0; i < 2; ++i) {
        d->fonts[i] = HPDF_GetFont(d->doc, names[i], "WinAnsiEncoding");
        d->check(d->fonts[i] ? HPDF_OK : HPDF_INVALID_FONTDEF_DATA);
        // The widths are read once here, so that measuring a table's text needs no library call.
        // Byte 0 keeps its width of zero.
        for (int b = 1; b < 256; ++b) {
            const auto byte = static_cast<HPDF_BYTE>(b);
            d->widths[i][b] = static_cast<float>(HPDF_Font_TextWidth(d->fonts[i], &byte, 1).width);
        }
        // HPDF_Font_TextWidth returns a width and no status, so its errors are picked up from the
        // sink after the loop.
        d->check();
    }
    d->addPage();
}

// Defaulted here, where State is a complete type, as its deletion requires. A moved-from document
// has no State left and must not be drawn on or saved.
PdfDocument::~PdfDocument() = default;
PdfDocument::PdfDocument(PdfDocument &&) noexcept = default;
PdfDocument &PdfDocument::operator=(PdfDocument &&) noexcept = default;

void PdfDocument::setFont(FontStyle style)
{
    // Style and size are merely remembered; they reach the page with the next text() and stay in
    // force across pages. Tables use their own font and leave these two alone.
    d->style = style;
}

void PdfDocument::setFontSize(double points)
{
    d->size = points;
}

void PdfDocument::text(std::string_view utf8, double x, double y, TextAlign align)
{
    const std::string text = toWinAnsi(utf8);
    double xPt = toPoints(x);
    // When centred, x is the middle of the text, so half its width is taken off; otherwise x is
    // its left edge. In both cases y is the baseline.
    if (align == TextAlign::Center) {
        xPt -= d->width(text, d->style, d->size) / 2;
    }
    // Black is asked for each time, because a table drawn earlier on the page leaves its own text
    // colour behind.
    d->useFill(kBlack);
    d->useFont(d->style, d->size);
    d->check(HPDF_Page_BeginText(d->page()));
    d->show(text, xPt, toPoints(y));
    d->check(HPDF_Page_EndText(d->page()));
}

namespace {

// The largest picture decoded, in pixels (a 24-megapixel photo, about 100 MB as RGBA).
constexpr std::size_t kLargestImage = 24'000'000;

// A PNG decoded by libpng's simplified reader, which reports damaged data as a failed call;
// libharu's own PNG loader ends the process on it instead, so it is never given one.
struct DecodedPng
{
    HPDF_UINT width = 0;
    HPDF_UINT height = 0;
    std::vector<HPDF_BYTE> colours; // RGB
    std::vector<HPDF_BYTE> alpha;   // empty when the picture is opaque
};

DecodedPng decodePng(std::string_view bytes)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        throw DocumentError("image PNG illisible");
    }
    // Only the header has been read so far, so an oversized picture is refused before its pixel
    // buffer is allocated. The product is computed in size_t, as two 32-bit dimensions could
    // overflow it.
    if (std::size_t(png.width) * png.height > kLargestImage) {
        png_image_free(&png);
        throw DocumentError("image trop grande");
    }
    const bool transparent = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asks libpng to convert whatever the file holds to 8-bit RGB or RGBA. It must be set before
    // PNG_IMAGE_SIZE, which works out the buffer's size from it.
    png.format = transparent ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<HPDF_BYTE> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        throw DocumentError("image PNG illisible");
    }
    DecodedPng decoded{png.width, png.height, {}, {}};
    if (!transparent) {
        decoded.colours = std::move(pixels);
        return decoded;
    }
    // PDF keeps transparency in a separate image, so the four-byte pixels are split: for pixel 1,
    // bytes 4 to 6 go to the colours and byte 7 to the alpha.
    const std::size_t count = std::size_t(png.width) * png.height;
    decoded.colours.reserve(count * 3);
    decoded.alpha.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        decoded.colours.insert(decoded.colours.end(), &pixels[i * 4], &pixels[i * 4 + 3]);
        decoded.alpha.push_back(pixels[i * 4 + 3]);
    }
    return decoded;
}

} // namespace

double PdfDocument::image(std::string_view bytes, double centreX, double top, double maxWidth,
                          double maxHeight)
{
    // The kind is recognised by the leading bytes, not by a file name.
    constexpr std::string_view kPng = "\x89PNG\r\n\x1a\n";
    constexpr std::string_view kJpeg = "\xFF\xD8\xFF";
    const bool png = bytes.starts_with(kPng);
    if (!png && !bytes.starts_with(kJpeg)) {
        throw DocumentError("format d'image non pris en charge (PNG ou JPEG seulement)");
    }
    // libharu takes the size as an HPDF_UINT; a larger one would be cut short by the cast below.
    if (bytes.size() > std::numeric_limits<HPDF_UINT>::max()) {
        throw DocumentError("image trop grande");
    }
    HPDF_Image picture = nullptr;
    if (png) {
        const DecodedPng decoded = decodePng(bytes);
        picture = HPDF_LoadRawImageFromMem(d->doc, decoded.colours.data(), decoded.width,
                                           decoded.height, HPDF_CS_DEVICE_RGB, 8);
        // The alpha becomes a grey image of the same size, attached as a soft mask. If that fails,
        // the picture is dropped so that the shared error branch below handles it.
        if (picture && !decoded.alpha.empty()) {
            HPDF_Image mask = HPDF_LoadRawImageFromMem(d->doc, decoded.alpha.data(), decoded.width,
                                                       decoded.height, HPDF_CS_DEVICE_GRAY, 8);
            if (!mask || HPDF_Image_AddSMask(picture, mask) != HPDF_OK) {
                picture = nullptr;
            }
        }
    } else {
        picture
            = HPDF_LoadJpegImageFromMem(d->doc, reinterpret_cast<const HPDF_BYTE *>(bytes.data()),
                                        static_cast<HPDF_UINT>(bytes.size()));
    }
    // Clears the error as check() does, but reports it as an unreadable image instead of a general
    // PDF failure.
    if (!picture || d->sink.error != HPDF_OK) {
        d->sink = {};
        HPDF_ResetError(d->doc);
        throw DocumentError(png ? "image PNG illisible" : "image JPEG illisible");
    }
    const double pixelsWide = HPDF_Image_GetWidth(picture);
    const double pixelsHigh = HPDF_Image_GetHeight(picture);
    if (pixelsWide <= 0 || pixelsHigh <= 0) {
        throw DocumentError("image sans dimensions");
    }
    // The smaller ratio keeps the proportions and fits both limits: 800 x 400 pixels in a box of
    // 40 x 30 mm give min(0.05, 0.075) = 0.05, hence 40 x 20 mm. A small picture is enlarged in
    // the same way.
    const double scale = std::min(maxWidth / pixelsWide, maxHeight / pixelsHigh);
    const double width = pixelsWide * scale;
    const double height = pixelsHigh * scale;
    // An image is placed by its lower-left corner, so its bottom edge, top + height, is what gets
    // measured from the foot of the page. The height returned is in millimetres, for placing what
    // comes next.
    d->check(HPDF_Page_DrawImage(
        d->page(), picture, static_cast<HPDF_REAL>(toPoints(centreX - width / 2)),
        static_cast<HPDF_REAL>(kPageHeightPt - toPoints(top + height)),
        static_cast<HPDF_REAL>(toPoints(width)), static_cast<HPDF_REAL>(toPoints(height))));
    return height;
}

namespace {

// The cells of a table in WinAnsi, one after the other in one buffer (line breaks kept as
// '\n'): the header's cells first, then each row's.
struct CellTexts
{
    std::string text;
    std::vector<std::uint32_t> starts; // one per cell, and the end

    void add(const std::vector<std::string> &cells, std::size_t columns)
    {
        // Exactly `columns` cells are added whatever the row holds: missing ones are empty and
        // extra ones are dropped. The table relies on this to find a cell by its index alone. The
        // 32-bit offsets require the whole text to stay below 4 GiB.
        for (std::size_t c = 0; c < columns; ++c) {
            starts.push_back(static_cast<std::uint32_t>(text.size()));
            if (c >= cells.size()) {
                continue;
            }
            std::string_view rest = cells[c];
            for (;;) {
                const auto br = rest.find('\n');
                appendWinAnsi(text, rest.substr(0, br));
                if (br == std::string_view::npos) {
                    break;
                }
                text += '\n';
                rest.remove_prefix(br + 1);
            }
        }
    }

    std::string_view cell(std::size_t index) const
    {
        // No start follows the last cell, so it ends where the text ends.
        const std::uint32_t end = index + 1 < starts.size()
                                      ? starts[index + 1]
                                      : static_cast<std::uint32_t>(text.size());
        return std::string_view(text).substr(starts[index], end - starts[index]);
    }
};

} // namespace

// Works in four stages: gather and measure the cells, share out the column widths, wrap the cells
// into lines, then place rows page by page. Fills and texts are collected for the current page and
// drawn by flush. The result is the zero-based index of the last page and the position, in
// millimetres, just below the table; without columns, nothing is drawn and startY comes back.
TableEnd PdfDocument::table(const std::vector<std::string> &header,
                            const std::vector<std::vector<std::string>> &rows, double startY)
{
    State &s = *d;
    const std::size_t columns = header.size();
    if (columns == 0) {
        return {pageCount() - 1, startY};
    }

    CellTexts cells;
    cells.starts.reserve((rows.size() + 1) * columns);
    cells.add(header, columns);
    for (const auto &row : rows) {
        cells.add(row, columns);
    }
    const std::size_t cellCount = (rows.size() + 1) * columns;

    // Natural width (widest line unwrapped) and minimum width (widest word) of each column.
    std::vector<double> natural(columns, 0), minimum(columns, 0);
    for (std::size_t i = 0; i < cellCount; ++i) {
        // The first `columns` cells are the header, which is measured in bold because it is drawn
        // in bold.
        const auto &table = s.widths[i < columns ? 1 : 0];
        double line = 0, word = 0, widestLine = 0, widestWord = 0;
        for (char ch : cells.cell(i)) {
            // A line break ends both a line and a word, a space only a word. "Prix total\nTTC" has
            // the natural width of its wider line and the minimum width of the widest of its three
            // words.
            if (ch == '\n') {
                widestLine = std::max(widestLine, line);
                widestWord = std::max(widestWord, word);
                line = word = 0;
                continue;
            }
            const double w = table[static_cast<unsigned char>(ch)];
            line += w;
            if (ch == ' ') {
                widestWord = std::max(widestWord, word);
                word = 0;
            } else {
                word += w;
            }
        }
        const std::size_t c = i % columns;
        natural[c] = std::max(natural[c], std::max(widestLine, line) * kCellFontSize / 1000.0);
        minimum[c] = std::max(minimum[c], std::max(widestWord, word) * kCellFontSize / 1000.0);
    }

    // Columns share the full width in proportion to their contents; when the contents are too
    // wide, the columns that can wrap give up width, none below its widest word.
    const double available = kPageWidthPt - 2 * kMargin;
    std::vector<double> widths(columns);
    double total = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        natural[c] += 2 * kPadding;
        minimum[c] += 2 * kPadding;
        widths[c] = natural[c];
        total += natural[c];
    }
    if (total <= available) {
        for (auto &w : widths) {
            // Natural widths of 100 and 300 points with 500 available become 125 and 375. The
            // total cannot be zero, since each column has at least its padding.
            w *= available / total;
        }
    } else {
        // Each round takes the excess from the columns still above their minimum, in proportion to
        // their widths. With 500 available, widths of 400 and 200 and minimums of 100 and 190, the
        // first round gives 333.3 and 190, as the second column stops at its minimum; the next
        // takes the remaining 23.3 from the first, leaving 310. A round that falls short has
        // brought a column to its minimum, so one round per column is enough.
        for (std::size_t round = 0; round < columns && total - available > 1e-6; ++round) {
            double shrinkable = 0;
            for (std::size_t c = 0; c < columns; ++c) {
                if (widths[c] > minimum[c]) {
                    shrinkable += widths[c];
                }
            }
            if (shrinkable <= 0) {
                break;
            }
            const double excess = total - available;
            total = 0;
            for (std::size_t c = 0; c < columns; ++c) {
                if (widths[c] > minimum[c]) {
                    widths[c] = std::max(minimum[c], widths[c] - excess * widths[c] / shrinkable);
                }
                total += widths[c];
            }
        }
        if (total > available) {
            // Words wider than their share are broken between characters.
            for (auto &w : widths) {
                w *= available / total;
            }
        }
    }
    std::vector<double> lefts(columns);
    double x = kMargin;
    for (std::size_t c = 0; c < columns; ++c) {
        lefts[c] = x;
        x += widths[c];
    }

    // Wraps one cell into lines no wider than its column; the lines are ranges of cells.text.
    auto wrap = [&](std::size_t index, std::vector<Line> &out) {
        out.clear();
        const std::size_t column = index % columns;
        const auto &table = s.widths[index < columns ? 1 : 0];
        // The limit is in glyph units: a column of 60 points leaves 50 for text, which is 5000
        // units at 10 points. The tiny allowance keeps rounding from breaking a word that fits
        // exactly.
        const double limit = (widths[column] - 2 * kPadding) * 1000.0 / kCellFontSize + 1e-6;
        const std::string &text = cells.text;
        const std::size_t cellEnd
            = index + 1 < cells.starts.size() ? cells.starts[index + 1] : text.size();
        auto glyph = [&](std::size_t i) { return table[static_cast<unsigned char>(text[i])]; };
        std::size_t start = cells.starts[index];
        // The comparison includes cellEnd so that an empty cell, or the end of a cell after a
        // final line break, still yields an empty line with its height.
        while (start <= cellEnd) {
            const std::size_t br = std::string_view(text).substr(start, cellEnd - start).find('\n');
            const std::size_t end = br == std::string_view::npos ? cellEnd : start + br;
            // Greedy filling of [start, end): break at the last space that fits, else between
            // characters, always keeping at least one character per line.
            std::size_t lineStart = start;
            while (true) {
                double w = 0;
                std::size_t i = lineStart;
                std::size_t lastSpace = std::string::npos;
                while (i < end && w + glyph(i) <= limit) {
                    if (text[i] == ' ') {
                        lastSpace = i;
                    }
                    w += glyph(i);
                    ++i;
                }
                if (i >= end) {
                    out.push_back({lineStart, end - lineStart});
                    break;
                }
                // A space that is itself just too wide is a good place to break: the word before
                // it fits in full.
                if (text[i] == ' ') {
                    lastSpace = i;
                }
                // With room for seven equal characters, "alpha beta" stops at index 7 and is cut
                // at the space, index 5. A space at the very start of the line does not count, as
                // cutting there would give an empty line and no progress.
                const std::size_t cut = lastSpace != std::string::npos && lastSpace > lineStart
                                            ? lastSpace
                                            : std::max(i, lineStart + 1);
                out.push_back({lineStart, cut - lineStart});
                lineStart = cut;
                // The spaces at a break are dropped, so that the next line starts flush; if
                // nothing else remains, no further line is made.
                while (lineStart < end && text[lineStart] == ' ') {
                    ++lineStart;
                }
                if (lineStart >= end) {
                    break;
                }
            }
            // Steps over the line break; after the last line this passes cellEnd and ends the
            // loop.
            start = end + 1;
        }
        if (out.empty()) {
            out.push_back({cells.starts[index], 0});
        }
    };

    // What a page of the table shows, drawn when the page is complete: every fill first, then
    // every text in one text object, which keeps the content stream short.
    struct Fill
    {
        double top, height;
        bool header;
    };
    struct Text
    {
        double x, baseline;
        Line line;
        bool header;
    };
    std::vector<Fill> fills;
    std::vector<Text> texts;
    std::string lineText;
    // Draws on the current page, so it must run before a new one is added. It empties both lists,
    // ready for the next page.
    auto flush = [&] {
        for (const bool header : {true, false}) {
            bool any = false;
            for (const Fill &f : fills) {
                if (f.header != header) {
                    continue;
                }
                // The colour is set before the first rectangle, since it may not change between
                // building a path and painting it. All rectangles of one colour then share a
                // single fill.
                if (!any) {
                    s.useFill(header ? kHeaderFill : kStripe);
                    any = true;
                }
                s.check(HPDF_Page_Rectangle(
                    s.page(), static_cast<HPDF_REAL>(kMargin),
                    static_cast<HPDF_REAL>(kPageHeightPt - f.top - f.height),
                    static_cast<HPDF_REAL>(available), static_cast<HPDF_REAL>(f.height)));
            }
            if (any) {
                s.check(HPDF_Page_Fill(s.page()));
            }
        }
        if (!texts.empty()) {
            s.check(HPDF_Page_BeginText(s.page()));
            for (const Text &t : texts) {
                s.useFill(t.header ? kWhite : kBodyText);
                s.useFont(t.header ? FontStyle::Bold : FontStyle::Normal, kCellFontSize);
                // The library needs a terminated string, and the line is just a range inside the
                // shared text; reusing one string saves an allocation per line.
                lineText.assign(cells.text, t.line.begin, t.line.size);
                s.show(lineText, t.x, t.baseline);
            }
            s.check(HPDF_Page_EndText(s.page()));
        }
        fills.clear();
        texts.clear();
    };

    // Lays out lines [from, from + count) of a row as a block of the given height at `top`.
    auto placeRow = [&](const std::vector<std::vector<Line>> &lines, bool isHeader,
                        std::size_t bodyIndex, std::size_t from, std::size_t count, double top,
                        double height) {
        // Body rows 0, 2, 4 and so on get the stripe. A row split over pages passes the same index
        // for each part and so keeps its colour.
        if (isHeader || bodyIndex % 2 == 0) {
            fills.push_back({top, height, isHeader});
        }
        for (std::size_t c = 0; c < columns; ++c) {
            // A cell with fewer lines than its row simply ends early. Positions count from `from`,
            // so a continued part starts at the top of its own block; empty lines take up height
            // but give no text.
            for (std::size_t i = from; i < from + count && i < lines[c].size(); ++i) {
                if (lines[c][i].size > 0) {
                    texts.push_back({lefts[c] + kPadding,
                                     top + kPadding + (i - from) * kLineHeight + kBaselineInLine,
                                     lines[c][i], isHeader});
                }
            }
        }
    };

    auto lineCount = [](const std::vector<std::vector<Line>> &lines) {
        std::size_t n = 1;
        for (const auto &cell : lines) {
            n = std::max(n, cell.size());
        }
        return n;
    };
    const double bottom = kPageHeightPt - kMargin;
    // One line takes 21.5 points and three take 44.5, padding included.
    auto rowHeight = [](std::size_t lines) { return lines * kLineHeight + 2 * kPadding; };

    std::vector<std::vector<Line>> headLines(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        wrap(c, headLines[c]);
    }
    const std::size_t headCount = lineCount(headLines);
    const double headHeight = rowHeight(headCount);
    auto placeHeader
        = [&](double top) { placeRow(headLines, true, 0, 0, headCount, top, headHeight); };
    auto nextPage = [&] {
        flush();
        s.addPage();
    };

    double y = toPoints(startY);
    // The header never stands alone at the foot of a page.
    const double opening = headHeight + (rows.empty() ? 0 : rowHeight(1));
    if (y + opening > bottom && y > kMargin) {
        nextPage();
        y = kMargin;
    }
    placeHeader(y);
    y += headHeight;

    std::vector<std::vector<Line>> cellLines(columns);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            // The header takes the first `columns` indexes, hence r + 1: with four columns, cell 2
            // of row 0 has index 6.
            wrap((r + 1) * columns + c, cellLines[c]);
        }
        const std::size_t count = lineCount(cellLines);
        std::size_t from = 0;
        bool freshPage = false;
        while (from < count) {
            const std::size_t remaining = count - from;
            const double height = rowHeight(remaining);
            // Places all that remains of the row if it fits. On a fresh page with no room for even
            // one line under the header it is placed regardless, as further pages would offer no
            // more room and the loop would not end.
            if (y + height <= bottom || freshPage) {
                placeRow(cellLines, false, r, from, remaining, y, height);
                y += height;
                break;
            }
            // With 60 points left, (60 - 10) / 11.5 = 4.3, so four lines go here, 56 points high,
            // and the rest follows on the next page. A row is split this way even if it would fit
            // whole on the next page.
            const double room = (bottom - y - 2 * kPadding) / kLineHeight;
            const std::size_t fit = room >= 1 ? static_cast<std::size_t>(std::floor(room)) : 0;
            if (remaining > 1 && fit >= 1) {
                placeRow(cellLines, false, r, from, fit, y, rowHeight(fit));
                from += fit;
            }
            nextPage();
            y = kMargin;
            placeHeader(y);
            y += headHeight;
            // A row taller than a whole page still goes on, page after page.
            freshPage = y + rowHeight(1) > bottom;
        }
    }
    // Draws the last page, which no page change has flushed.
    flush();
    return {pageCount() - 1, toMm(y)};
}

void PdfDocument::newPage()
{
    d->addPage();
}

int PdfDocument::pageCount() const
{
    return static_cast<int>(d->pages.size());
}

void PdfDocument::writeTo(const std::filesystem::path &file) const
{
    // Builds the whole PDF in the library's stream before the file is opened, so an error at this
    // stage leaves an existing file untouched.
    d->check(HPDF_SaveToStream(d->doc));
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw DocumentError(saveFailureMessage(errno));
    }
    std::array<HPDF_BYTE, 64 * 1024> buffer;
    for (;;) {
        // Passes the room in the buffer and comes back as the number of bytes read. The last piece
        // may arrive together with the end-of-stream status, so the bytes are written before that
        // status ends the loop.
        HPDF_UINT32 size = buffer.size();
        const HPDF_STATUS status = HPDF_ReadFromStream(d->doc, buffer.data(), &size);
        // The file is closed first, because check() throws here.
        if (status != HPDF_OK && status != HPDF_STREAM_EOF) {
            ::close(fd);
            d->check(status);
        }
        std::size_t written = 0;
        while (written < size) {
            // A write may take just part of the data or be interrupted by a signal, so it is
            // repeated until the whole piece is out.
            const ssize_t n = ::write(fd, buffer.data() + written, size - written);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                // Saved before close, which may change errno.
                const int err = errno;
                ::close(fd);
                throw DocumentError(saveFailureMessage(err));
            }
            written += static_cast<std::size_t>(n);
        }
        if (status == HPDF_STREAM_EOF || size == 0) {
            break;
        }
    }
    // Some write errors show up only on closing, so this result decides too whether the save
    // succeeded.
    if (::close(fd) != 0) {
        throw DocumentError(saveFailureMessage(errno));
    }
    // Another save starts from the beginning of the stream again.
    HPDF_ResetStream(d->doc);
    d->sink = {};
    HPDF_ResetError(d->doc);
}

std::filesystem::path PdfDocument::save(const std::filesystem::path &folder,
                                        std::string_view suggestedName) const
{
    // The name is only a suggestion: the path returned is the one saveDownload reports.
    return saveDownload(folder, suggestedName,
                        [this](const std::filesystem::path &file) { writeTo(file); });
}

} // namespace tilva::documents
