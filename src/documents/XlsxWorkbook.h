#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tilva::documents {

// One cell: a number (written in the general format) or a text.
class XlsxCell
{
public:
    template<typename T>
    requires std::is_arithmetic_v<T> XlsxCell(T number)
        : number_(static_cast<double>(number))
        , isNumber_(true)
    {}
    XlsxCell(std::string_view text)
        : text_(text)
    {}
    XlsxCell(const std::string &text)
        : text_(text)
        , terminated_(true)
    {}
    XlsxCell(const char *text)
        : text_(text)
        , terminated_(true)
    {}

    bool isNumber() const { return isNumber_; }
    double number() const { return number_; }
    std::string_view text() const { return text_; }
    // Whether text().data() is followed by a zero byte.
    bool isTerminated() const { return terminated_; }

private:
    double number_ = 0;
    std::string_view text_;
    bool isNumber_ = false;
    bool terminated_ = false;
};

// An XLSX workbook written row by row in constant memory: the rows wait in temporary files of
// `tempDir` until close() writes the workbook into `file`. Every failure raises DocumentError.
class XlsxWorkbook final
{
public:
    XlsxWorkbook(const std::filesystem::path &file, const std::filesystem::path &tempDir);
    // A workbook that was not closed is discarded without being written.
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    // Adds a sheet after the others; the following rows go to it.
    void addSheet(std::string_view name);
    // Appends a row to the current sheet. Empty texts and numbers that are not finite are left
    // as blank cells.
    void writeRow(std::span<const XlsxCell> cells);
    void writeRow(std::initializer_list<XlsxCell> cells)
    {
        writeRow(std::span<const XlsxCell>(cells.begin(), cells.size()));
    }

    void close();

private:
    void *workbook_ = nullptr;
    void *sheet_ = nullptr;
    std::vector<void *> sheets_;
    std::uint32_t row_ = 0;
    std::string tempDir_;
};

} // namespace tilva::documents
