#pragma once

#include "documents/PrinterTarget.h"
#include "documents/ReceiptLayout.h"

#include <QImage>
#include <QStringList>

#include <string>
#include <vector>

class QPrinter;

namespace tilva::ui::printing {

// Prints text lines (a receipt, the test page) on a printer: ESC/POS bytes to a thermal
// printer's raw TCP port or device file, or a page of the roll's width through Qt's print
// support; the shop's stored logo (a data: URL), when given, on top (one that cannot be read
// is logged and left out). Blocking: run it on a worker, never on the GUI thread. Throws
// documents::PrintError with the French reason.
void printLines(const documents::PrinterTarget &target, documents::RollWidth width,
                const std::vector<std::string> &lines, const std::string &logo = {});

// The lines laid out for the roll and drawn on `printer` (already set up: a system printer,
// or a PDF file): one page of the roll's width and of the length the lines need, the logo
// (unless null) centred above them.
void paintLines(QPrinter &printer, documents::RollWidth width,
                const std::vector<std::string> &lines, const QImage &logo = {});

// The system's printers, default first. Blocking (it asks the print system).
QStringList systemPrinterNames();

} // namespace tilva::ui::printing
