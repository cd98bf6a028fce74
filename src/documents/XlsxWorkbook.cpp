/*
 * Writes an XLSX file through libxlsxwriter, turning its error codes into DocumentError with a
 * French message. The order of calls is addSheet, then writeRow for that sheet's rows, then
 * close() once at the end. Rows can only go forward: each one leaves memory for a scratch file
 * when a later one begins, so a written row cannot be changed. Because those scratch writes report
 * nothing, the code checks the stream itself after each row and again in close().
 */
#include "documents/XlsxWorkbook.h"

#include "common/Utf8.h"
#include "documents/DocumentError.h"

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tilva::documents {

namespace {

// Never returns, so callers may go on after their check as if the call had succeeded. Codes
// without a message of their own get the library's English text after the French prefix.
[[noreturn]] void fail(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
        throw DocumentError(
            "Impossible d'enregistrer le fichier: le fichier ne peut pas être créé");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
        throw DocumentError(
            "Impossible d'enregistrer le fichier: l'écriture a échoué (disque plein ?)");
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        throw DocumentError("Impossible de créer le fichier Excel: mémoire insuffisante");
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        throw DocumentError(
            "Impossible de créer le fichier Excel: trop de lignes pour une feuille (1 048 576 au "
            "plus)");
    default:
        throw DocumentError(std::string("Impossible de créer le fichier Excel: ")
                            + lxw_strerror(error));
    }
}

constexpr std::size_t kMaxChars = 32767;

// Excel refuses texts of more than 32 767 characters and the XML needs valid UTF-8.
std::string cellText(std::string_view text)
{
    std::string out = common::isValidUtf8(text) ? std::string(text) : common::sanitizeUtf8(text);
    std::size_t chars = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Counts only bytes that start a character, skipping UTF-8 continuation bytes: "é" is two
        // bytes but counts once. The cut falls on the first byte of character 32 768, so 32 767
        // whole characters remain.
        if ((static_cast<unsigned char>(out[i]) & 0xC0) != 0x80 && ++chars > kMaxChars) {
            out.resize(i);
            break;
        }
    }
    return out;
}

lxw_workbook *book(void *handle)
{
    return static_cast<lxw_workbook *>(handle);
}

// In constant memory the rows go to a scratch file whose writes libxlsxwriter never checks: a
// full disk or a size limit would silently cut the sheet short.
void checkScratch(const lxw_worksheet *sheet)
{
    if (sheet->optimize_tmpfile && std::ferror(sheet->optimize_tmpfile)) {
        fail(LXW_ERROR_CREATING_TMPFILE);
    }
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const std::filesystem::path &file, const std::filesystem::path &tempDir)
    : tempDir_(tempDir.string())
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // Points into the member, not a temporary; an empty path gives null, which leaves the library
    // its default folder.
    options.tmpdir = tempDir_.empty() ? nullptr : tempDir_.data();
    // ZIP64 lets the archive pass the 4 GB limit of the plain ZIP format.
    options.use_zip64 = LXW_TRUE;
    workbook_ = workbook_new_opt(file.c_str(), &options);
    if (!workbook_) {
        fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
}

XlsxWorkbook::~XlsxWorkbook()
{
    if (workbook_) {
        lxw_workbook_free(book(workbook_));
    }
}

void XlsxWorkbook::addSheet(std::string_view name)
{
    const std::string sheetName(name);
    // A refused name only yields null, so the validation is run afterwards to learn the reason.
    sheet_ = workbook_add_worksheet(book(workbook_), sheetName.c_str());
    if (!sheet_) {
        fail(workbook_validate_sheet_name(book(workbook_), sheetName.c_str()));
    }
    // Kept because the last row of an earlier sheet is still in memory when the next sheet starts;
    // close() needs each sheet to write it out.
    sheets_.push_back(sheet_);
    row_ = 0;
}

void XlsxWorkbook::writeRow(std::span<const XlsxCell> cells)
{
    auto *sheet = static_cast<lxw_worksheet *>(sheet_);
    if (!sheet) {
        throw std::logic_error("XlsxWorkbook::writeRow without a sheet");
    }
    // row_ counts from 0, so the last row accepted is LXW_ROW_MAX - 1.
    if (row_ >= LXW_ROW_MAX) {
        fail(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    }
    lxw_col_t col = 0;
    for (const XlsxCell &cell : cells) {
        lxw_error error = LXW_NO_ERROR;
        if (cell.isNumber()) {
            if (std::isfinite(cell.number())) {
                error = worksheet_write_number(sheet, row_, col, cell.number(), nullptr);
            }
        } else if (const std::string_view text = cell.text(); !text.empty()) {
            // The text is passed without a copy when it ends with a zero byte, is valid and fits.
            // The size is in bytes, a quick test that is enough because a character takes at least
            // one. 20 000 "é" make 40 000 bytes, so they go through cellText, which returns them
            // whole.
            if (cell.isTerminated() && text.size() <= kMaxChars && common::isValidUtf8(text)) {
                error = worksheet_write_string(sheet, row_, col, text.data(), nullptr);
            } else {
                error = worksheet_write_string(sheet, row_, col, cellText(text).c_str(), nullptr);
            }
        }
        if (error != LXW_NO_ERROR) {
            fail(error);
        }
        // Advances for blank cells too, or the following ones would slide under the wrong column.
        ++col;
    }
    // The row before this one has just gone to the scratch file.
    checkScratch(sheet);
    ++row_;
}

void XlsxWorkbook::close()
{
    // The last row of each sheet goes out now, so that every write is checked before the
    // scratch files are copied into the workbook.
    for (void *handle : sheets_) {
        auto *sheet = static_cast<lxw_worksheet *>(handle);
        lxw_worksheet_write_single_row(sheet);
        // Buffered bytes have not met the disk yet; flushing makes a failed write show in the
        // error flag that checkScratch reads.
        if (sheet->optimize_tmpfile) {
            std::fflush(sheet->optimize_tmpfile);
        }
        checkScratch(sheet);
    }
    lxw_workbook *workbook = book(workbook_);
    // workbook_close frees the workbook even when it fails, so the handle is cleared first or the
    // destructor would free it again. If a check above throws, the handle is still set and the
    // destructor discards the workbook.
    workbook_ = nullptr;
    sheet_ = nullptr;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        fail(error);
    }
}

} // namespace tilva::documents
