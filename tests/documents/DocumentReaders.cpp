/*
 * Reads generated PDFs and workbooks back through command-line tools, so that tests check what an
 * independent reader sees. Paths go through shellQuote into a command line, runCommand returns the
 * exit code and the text, and the readers throw on a non-zero code before they parse that text
 * into plain structs. PDF readers number pages from 0 and turn points into millimetres where
 * positions are compared with a layout. TempDir and FileSizeLimit change the file system or the
 * process for one scope and undo it in their destructors.
 */
#include "DocumentReaders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>

namespace tilva::documents::test {

namespace fs = std::filesystem;

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so one point is about 0.3528 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

// Decodes in one pass from left to right and never looks again at what it has written. So
// "&amp;lt;" gives "&lt;" and not "<", as replacing one entity after another over the whole text
// could do. An ampersand that starts none of the five entities is copied as it stands.
std::string decodeEntities(std::string text)
{
    static const std::array<std::pair<std::string_view, char>, 5> entities
        = {{{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto &[entity, c] : entities) {
            if (text.compare(i, entity.size(), entity) == 0) {
                out += c;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += text[i++];
        }
    }
    return out;
}

// Splits at ASCII spaces, U+00A0 and U+202F, which pdftotext treats as word gaps.
std::vector<std::string> splitWords(std::string_view text)
{
    std::vector<std::string> out;
    std::string current;
    for (std::size_t i = 0; i < text.size();) {
        // The byte length of the separator at i in UTF-8, or 0 for a byte that belongs to a word.
        std::size_t gap = 0;
        if (text[i] == ' ') {
            gap = 1;
        } else if (text.substr(i, 2) == "\xC2\xA0") {
            gap = 2;
        } else if (text.substr(i, 3) == "\xE2\x80\xAF") {
            gap = 3;
        }
        if (gap) {
            // Separators in a row, or one at the start, close no word, so the result never holds
            // an empty string.
            if (!current.empty()) {
                out.push_back(current);
            }
            current.clear();
            i += gap;
        } else {
            current += text[i++];
        }
    }
    // The last word has no separator after it to close it.
    if (!current.empty()) {
        out.push_back(current);
    }
    return out;
}

} // namespace

// Runs the command through the shell and returns once its output has ended and pclose has
// collected it. A command that fails doesn't throw here: callers must look at exitCode.
CommandResult runCommand(const std::string &command)
{
    CommandResult result;
    FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        throw std::runtime_error("popen failed: " + command);
    }
    std::array<char, 4096> buffer;
    std::size_t n = 0;
    // Reading to the end before pclose matters: a child that fills the pipe would otherwise block,
    // or be cut off when the pipe closes.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), n);
    }
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit status and gets -1, which callers testing for
    // non-zero treat as a failure.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Nothing is special to the shell inside single quotes except the quote itself. It is written by
// closing the string, adding an escaped quote and opening again: l'an becomes 'l'\''an'.
std::string shellQuote(const std::string &text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X in place with a unique suffix, so the pattern has to be a
    // writable string and holds the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "tilva-documents-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // A test may have taken rights off the folder, and its entries can't be listed or removed
    // without them. The error code keeps both calls from throwing file system errors out of a
    // destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

FileSizeLimit::FileSizeLimit(unsigned long bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Just the soft limit is saved and changed. The hard limit stays, so an unprivileged process
    // can raise the soft one again at the end of the scope.
    previous_ = limit.rlim_cur;
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        throw std::runtime_error("setrlimit failed");
    }
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The old limit comes back before the old signal handler does. Both belong to the whole
    // process, so other threads are under the cap too while the object lives.
    limit.rlim_cur = previous_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

// Lists the direct entries, subfolders included, without going down into them. A folder that can't
// be opened gives an empty list through the error code. Sorting makes the result comparable, as
// the iterator promises no order.
std::vector<fs::path> filesIn(const fs::path &dir)
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

PdfReading::PdfReading(const fs::path &pdf)
{
    const CommandResult result = runCommand("pdftotext -bbox " + shellQuote(pdf.string()) + " -");
    if (result.exitCode != 0) {
        throw std::runtime_error("pdftotext failed: " + result.output);
    }
    static const std::regex pageRe(R"(<page )");
    static const std::regex wordRe(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*)</word>)re");
    std::istringstream lines(result.output);
    std::string line;
    // Starts before the first page, so that the first page tag makes it 0 and the final count is
    // page + 1, or 0 when there is no page.
    int page = -1;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, pageRe)) {
            ++page;
            continue;
        }
        std::smatch m;
        if (std::regex_search(line, m, wordRe)) {
            // Entities are decoded here, so searches compare against plain text such as "R&D" and
            // not "R&amp;D".
            words_.push_back({page, decodeEntities(m[5]), std::stod(m[1]), std::stod(m[2]),
                              std::stod(m[3]), std::stod(m[4])});
        }
    }
    pages_ = page + 1;
}

std::vector<PdfText> PdfReading::findAll(std::string_view text) const
{
    const std::vector<std::string> wanted = splitWords(text);
    std::vector<PdfText> found;
    if (wanted.empty()) {
        return found;
    }
    // Tries each word of the document as the start of the text, so a text that occurs twice gives
    // two results. A single wanted word skips the inner loop and matches by itself.
    for (const PdfWord &first : words_) {
        if (first.text != wanted[0]) {
            continue;
        }
        const PdfWord *last = &first;
        bool complete = true;
        for (std::size_t k = 1; k < wanted.size() && complete; ++k) {
            // The next word is the nearest one to the right on the same baseline.
            const PdfWord *next = nullptr;
            for (const PdfWord &w : words_) {
                // The next word must share the page, and its top and bottom must agree within 0.05
                // pt, which also rules out another font size. It must start between 0.5 pt before
                // and 8 pt after the end of the last one, so a wide column gap breaks the row.
                if (w.page == first.page && std::abs(w.yMax - first.yMax) < 0.05
                    && std::abs(w.yMin - first.yMin) < 0.05 && w.xMin > last->xMax - 0.5
                    && w.xMin < last->xMax + 8 && (!next || w.xMin < next->xMin)) {
                    next = &w;
                }
            }
            // The neighbour is chosen by position before its text is compared, so a different word
            // in between ends the attempt. Without a neighbour, complete turns false and stops the
            // loop before the null last is used.
            complete = next && next->text == wanted[k];
            last = next;
        }
        if (!complete) {
            continue;
        }
        // Helvetica's ascender and descender (0.718 and 0.207 em) give the box pdftotext draws.
        const double size = (first.yMax - first.yMin) / 0.925;
        // A box 9.25 pt high gives a size of 10 pt, and the baseline then lies 2.07 pt above the
        // bottom of the box.
        found.push_back({first.page, first.xMin * kMmPerPoint, last->xMax * kMmPerPoint,
                         (first.yMax - 0.207 * size) * kMmPerPoint, size});
    }
    return found;
}

std::optional<PdfText> PdfReading::find(std::string_view text) const
{
    auto all = findAll(text);
    if (all.empty()) {
        return std::nullopt;
    }
    return all.front();
}

std::vector<std::pair<std::string, bool>> pdfFonts(const fs::path &pdf)
{
    const CommandResult result = runCommand("pdffonts " + shellQuote(pdf.string()));
    if (result.exitCode != 0) {
        throw std::runtime_error("pdffonts failed: " + result.output);
    }
    std::vector<std::pair<std::string, bool>> fonts;
    std::istringstream lines(result.output);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        if (++lineNo <= 2) {
            continue; // heading and rule
        }
        std::istringstream fields(line);
        std::string name, type1, type2, encoding, embedded;
        fields >> name >> type1 >> type2 >> encoding >> embedded;
        // The flag is true just for the exact word "yes" in the fifth field.
        fonts.emplace_back(name, embedded == "yes");
    }
    return fonts;
}

std::vector<PdfImage> pdfImages(const fs::path &pdf)
{
    const CommandResult result = runCommand("pdfimages -list " + shellQuote(pdf.string()));
    if (result.exitCode != 0) {
        throw std::runtime_error("pdfimages failed: " + result.output);
    }
    std::vector<PdfImage> images;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int page = 0;
        // The heading, its rule and any warning start with no page number.
        if (!(fields >> page)) {
            continue;
        }
        PdfImage image;
        // pdfimages counts pages from 1, the structs here from 0.
        image.page = page - 1;
        std::string number, colour, components, bits, interpolate, object, generation;
        // The columns are read by position, so those not wanted still have to be taken into
        // strings to reach the two resolutions at the end.
        fields >> number >> image.type >> image.width >> image.height >> colour >> components
            >> bits >> image.encoding >> interpolate >> object >> generation >> image.xPpi
            >> image.yPpi;
        images.push_back(image);
    }
    return images;
}

// Has qpdf write an expanded copy next to the PDF, then follows a few drawing operators in it.
// Numbers pile up until an operator uses them, rectangles wait in path, and a fill operator gives
// them the current colour and moves them to the result.
std::vector<PdfFill> pdfFills(const fs::path &pdf)
{
    const fs::path plain = pdf.string() + ".qdf";
    const CommandResult result
        = runCommand("qpdf --qdf --object-streams=disable " + shellQuote(pdf.string()) + " "
                     + shellQuote(plain.string()));
    if (result.exitCode != 0) {
        throw std::runtime_error("qpdf failed: " + result.output);
    }
    std::ifstream in(plain, std::ios::binary);
    std::vector<PdfFill> fills;
    std::string line;
    int page = -1;
    std::vector<double> operands;
    std::array<int, 3> colour{0, 0, 0};
    std::vector<PdfFill> path; // the rectangles of the path being built
    // Takes pages to be 297 mm high, the height of A4, about 841.89 pt.
    const double pageHeight = 297.0 / kMmPerPoint;
    // qpdf's QDF form marks each page's content stream with a "%% Contents for page N" line.
    while (std::getline(in, line)) {
        if (line.rfind("%% Contents for page ", 0) == 0) {
            ++page;
            continue;
        }
        std::istringstream tokens(line);
        std::string token;
        while (tokens >> token) {
            char *end = nullptr;
            const double value = std::strtod(token.c_str(), &end);
            // A token is a number when strtod consumes all of it; an operator such as "f" leaves
            // end on its first character. Operands come before their operator and may stand on
            // earlier lines.
            if (end && *end == '\0' && !token.empty()) {
                operands.push_back(value);
                continue;
            }
            if (token == "rg" && operands.size() >= 3) {
                for (int i = 0; i < 3; ++i) {
                    // Components run from 0 to 1, so 0.2 becomes 51.
                    colour[i]
                        = static_cast<int>(std::lround(operands[operands.size() - 3 + i] * 255));
                }
            } else if (token == "re" && operands.size() >= 4) {
                const double *o = &operands[operands.size() - 4];
                // PDF measures y upwards from the bottom of the page, while top is measured
                // downwards. A rectangle at y = 741.89 with height 50 has its top 50 pt below the
                // page's edge, or 17.64 mm.
                path.push_back(PdfFill{page, o[0] * kMmPerPoint,
                                       (pageHeight - o[1] - o[3]) * kMmPerPoint, o[2] * kMmPerPoint,
                                       o[3] * kMmPerPoint, 0, 0, 0});
            } else if (token == "f" || token == "F" || token == "f*") {
                // The colour is the one in force when the path is painted, so a change between
                // "re" and "f" counts.
                for (PdfFill &fill : path) {
                    fill.r = colour[0];
                    fill.g = colour[1];
                    fill.b = colour[2];
                    fills.push_back(fill);
                }
                path.clear();
            } else if (token == "n" || token == "S" || token == "s") {
                // A path that is stroked or dropped without a fill adds nothing to the result.
                path.clear();
            }
            // An operator ends its operand list whether or not it is handled here, so numbers
            // can't leak into the next one.
            operands.clear();
        }
    }
    fs::remove(plain);
    return fills;
}

// The script's whole output, standard error included, has to be a single JSON value.
Json readWorkbook(const fs::path &xlsx)
{
    const std::string script = std::string(TILVA_TEST_DATA_DIR) + "/read_xlsx.py";
    const CommandResult result = runCommand(std::string(TILVA_TEST_PYTHON) + " "
                                            + shellQuote(script) + " " + shellQuote(xlsx.string()));
    if (result.exitCode != 0) {
        throw std::runtime_error("openpyxl failed: " + result.output);
    }
    return Json::parse(result.output);
}

} // namespace tilva::documents::test
