#pragma once

#include "documents/PdfDocument.h"
#include "documents/ReceiptLayout.h"
#include "domain/Business.h"
#include "domain/CashFigures.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tilva::documents {

// What is printed: the frozen report of a close (or the X of an open session), with the shop's
// header, whether it is a reprint, its rectifications and when it is printed.
struct CashReportInput
{
    domain::CashSummary summary{};
    std::optional<domain::Business> business{};
    // An X: the figures as they stand, with no count, no variance and no number.
    bool provisional = false;
    bool duplicate = false;
    std::vector<domain::Rectification> rectifications{};
    common::Instant printedAt{};
};

// One line of the report: a label with its amount on the right, a title, a centred line, a
// section heading or plain text.
struct ReportLine
{
    enum class Kind { Title, Centred, Section, Pair, Text, Gap };
    Kind kind = Kind::Text;
    std::string label{};
    std::string amount{};
};

// The report's lines, in the order it prints them; it reads the frozen summary only.
std::vector<ReportLine> cashReportLines(const CashReportInput &input);
// The lines at `columns` characters: a label and its amount that do not fit on one line go on
// two, the amount right-aligned; long text wraps.
std::vector<PrintLine> cashReportPrint(const CashReportInput &input, int columns);
// The printed lines joined, each ending with a line feed.
std::string cashReportText(const CashReportInput &input, int columns = 48);
PdfDocument drawCashReport(const CashReportInput &input);
// "rapport-z-{code}-{n}.pdf", or "rapport-x-{code}.pdf" for an X.
std::string cashReportFileName(const CashReportInput &input);

} // namespace tilva::documents
