#pragma once

#include <hpdf.h>
#include <xlsxwriter.h>

namespace tilva::documents {

// libharu (PDF) and libxlsxwriter (spreadsheets) are loaded when the first document of their
// kind is made, not when the process starts: a till opens its window many times a day and
// exports now and then. The entry points keep the libraries' own names and types.

struct HaruLibrary
{
    decltype(&HPDF_New) New;
    decltype(&HPDF_Free) Free;
    decltype(&HPDF_ResetError) ResetError;
    decltype(&HPDF_SetCompressionMode) SetCompressionMode;
    decltype(&HPDF_SetInfoAttr) SetInfoAttr;
    decltype(&HPDF_GetFont) GetFont;
    decltype(&HPDF_Font_TextWidth) Font_TextWidth;
    decltype(&HPDF_AddPage) AddPage;
    decltype(&HPDF_Page_SetWidth) Page_SetWidth;
    decltype(&HPDF_Page_SetHeight) Page_SetHeight;
    decltype(&HPDF_Page_SetFontAndSize) Page_SetFontAndSize;
    decltype(&HPDF_Page_SetRGBFill) Page_SetRGBFill;
    decltype(&HPDF_Page_BeginText) Page_BeginText;
    decltype(&HPDF_Page_EndText) Page_EndText;
    decltype(&HPDF_Page_TextOut) Page_TextOut;
    decltype(&HPDF_Page_Rectangle) Page_Rectangle;
    decltype(&HPDF_Page_Fill) Page_Fill;
    decltype(&HPDF_SaveToStream) SaveToStream;
    decltype(&HPDF_ReadFromStream) ReadFromStream;
    decltype(&HPDF_ResetStream) ResetStream;
};

struct XlsxLibrary
{
    decltype(&::workbook_new_opt) workbook_new_opt;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_validate_sheet_name) workbook_validate_sheet_name;
    decltype(&::workbook_close) workbook_close;
    decltype(&::lxw_workbook_free) lxw_workbook_free;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::lxw_strerror) lxw_strerror;
};

// Each loads its library once per process, safely from any thread. Throws DocumentError (in
// French, naming the library and the reason) when it or one of its entry points is missing; a
// later call tries again.
const HaruLibrary &haru();
const XlsxLibrary &xlsx();

} // namespace tilva::documents
