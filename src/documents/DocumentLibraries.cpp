/*
 * Opens the PDF and spreadsheet libraries at run time and fills one table of function pointers for
 * each. An accessor hands loadOnce a lambda that opens the library, resolves the symbols one by
 * one into a struct and returns it; callers then reach the library through that struct. A missing
 * library or symbol throws out of the lambda, so a partly filled table is never returned.
 */
#include "documents/DocumentLibraries.h"

#include "common/SharedLibrary.h"
#include "documents/DocumentError.h"

#include <string>

namespace tilva::documents {

namespace {

// The run-time names of the libraries, as their packages install them.
constexpr const char *kHaruName = "libhpdf-2.3.0.so";
constexpr const char *kXlsxName = "libxlsxwriter.so.4";

// Turns a null handle into a DocumentError, so callers need no null check; `what` is the short
// name shown to the user.
void *open(const char *name, const char *what)
{
    std::string reason;
    void *library = common::openSharedLibrary(name, reason);
    if (!library) {
        throw DocumentError(std::string("Bibliothèque ") + what + " introuvable : " + reason);
    }
    return library;
}

// Function is deduced from the struct member, so the pointer keeps the exact type declared in the
// library's own header.
template<typename Function>
void resolve(void *library, const char *libraryName, const char *symbol, Function &entry)
{
    if (!common::resolveSymbol(library, symbol, entry)) {
        throw DocumentError(std::string("Bibliothèque incomplète : ") + symbol
                            + " introuvable dans " + libraryName);
    }
}

} // namespace

// Joins the prefix and the member name: with "HPDF_" and New it looks up HPDF_New and stores it in
// lib.New. It expects a variable named `handle` in the scope where it is used.
#define TILVA_RESOLVE(lib, name, prefix, member) resolve(handle, name, prefix #member, lib.member)

const HaruLibrary &haru()
{
    return common::loadOnce<HaruLibrary>([] {
        void *handle = open(kHaruName, "PDF");
        // Every pointer starts null, so a member added to HaruLibrary needs its own line below or
        // it stays null.
        HaruLibrary lib{};
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", New);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", Free);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", ResetError);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", SetCompressionMode);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", SetInfoAttr);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", GetFont);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", Font_TextWidth);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", AddPage);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", Page_SetWidth);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", Page_SetHeight);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", Page_SetFontAndSize);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", Page_SetRGBFill);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", Page_BeginText);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", Page_EndText);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", Page_TextOut);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", Page_Rectangle);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", Page_Fill);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", SaveToStream);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", ReadFromStream);
        TILVA_RESOLVE(lib, kHaruName, "HPDF_", ResetStream);
        return lib;
    });
}

const XlsxLibrary &xlsx()
{
    return common::loadOnce<XlsxLibrary>([] {
        void *handle = open(kXlsxName, "Excel");
        XlsxLibrary lib{};
        // The prefix is empty because these members already bear the full symbol names.
        TILVA_RESOLVE(lib, kXlsxName, "", workbook_new_opt);
        TILVA_RESOLVE(lib, kXlsxName, "", workbook_add_worksheet);
        TILVA_RESOLVE(lib, kXlsxName, "", workbook_validate_sheet_name);
        TILVA_RESOLVE(lib, kXlsxName, "", workbook_close);
        TILVA_RESOLVE(lib, kXlsxName, "", lxw_workbook_free);
        TILVA_RESOLVE(lib, kXlsxName, "", worksheet_write_number);
        TILVA_RESOLVE(lib, kXlsxName, "", worksheet_write_string);
        TILVA_RESOLVE(lib, kXlsxName, "", lxw_strerror);
        return lib;
    });
}

#undef TILVA_RESOLVE

} // namespace tilva::documents
