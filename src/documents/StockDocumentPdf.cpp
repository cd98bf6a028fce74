/*
 * Draws a reception or a count on A4 with a running y: each text moves it down, and an absent
 * optional field takes no room. The title, the column headings and the cells come from the
 * StockDocumentText functions; this code only places them. The total follows wherever the table
 * ended.
 */
#include "documents/StockDocumentPdf.h"

#include "common/Format.h"
#include "documents/StockDocumentText.h"

namespace tilva::documents {

namespace {

constexpr double kCentre = PdfDocument::kPageWidth / 2;

bool isSet(const domain::Field<std::string> &field)
{
    return field.hasValue() && !field->empty();
}

} // namespace

// A kind other than kStockCount is named as a reception, the same split as for the total line
// below.
std::string stockDocumentFileName(const domain::StockDocument &document)
{
    return (document.kind == domain::kStockCount ? "inventaire-" : "reception-") + document.number
           + ".pdf";
}

PdfDocument drawStockDocument(const domain::StockDocument &document,
                              const std::optional<domain::Business> &business, bool showCosts)
{
    PdfDocument doc;
    // With a shop name, phone, supplier and reference, the title stands at 37, the date at 50 and
    // the table starts at 71; with none of them, at 20, 33 and 44.
    double y = 20;
    if (business && isSet(business->name)) {
        doc.setFont(FontStyle::Bold);
        doc.setFontSize(14);
        doc.text(*business->name, kCentre, y, TextAlign::Center);
        y += 8;
        doc.setFont(FontStyle::Normal);
        doc.setFontSize(8);
        if (isSet(business->phone)) {
            doc.text("Tél: " + *business->phone, kCentre, y, TextAlign::Center);
            y += 4;
        }
        y += 5;
    }
    doc.setFont(FontStyle::Bold);
    doc.setFontSize(18);
    doc.text(stockDocumentTitle(document), kCentre, y, TextAlign::Center);
    y += 8;
    doc.setFont(FontStyle::Normal);
    doc.setFontSize(10);
    doc.text("N° " + document.number, kCentre, y, TextAlign::Center);
    y += 5;
    doc.text("Date: " + common::formatDate(document.createdAt), kCentre, y, TextAlign::Center);
    y += 5;
    if (!document.supplier.empty()) {
        doc.text("Fournisseur: " + document.supplier, kCentre, y, TextAlign::Center);
        y += 5;
    }
    if (!document.reference.empty()) {
        doc.text("Référence: " + document.reference, kCentre, y, TextAlign::Center);
        y += 5;
    }
    y += 6;
    // Both calls need the same showCosts: each decides by it whether a count has its Valeur
    // column, and the cells must match the headings.
    const TableEnd end = doc.table(stockDocumentHeader(document, showCosts),
                                   stockDocumentRows(document, showCosts), y);
    doc.setFont(FontStyle::Bold);
    doc.setFontSize(12);
    std::string total;
    // The number of differences is shown to everyone, their value only with showCosts; a
    // reception's total does not depend on it.
    if (document.kind == domain::kStockCount) {
        total = "Écarts: " + std::to_string(document.differences());
        if (showCosts) {
            total += " · Valeur: " + common::formatCurrency(differenceValue(document));
        }
    } else {
        total = "Total: " + common::formatCurrency(document.total());
    }
    // The total needs 12 below the table and a bottom margin of 15. With a page height of 297, a
    // table ending at 270 keeps it on the page, at 280; one ending at 271 sends it to the top of a
    // new page.
    if (end.y + 12 > PdfDocument::kPageHeight - 15) {
        doc.newPage();
        doc.text(total, PdfDocument::kTableMargin, 20);
    } else {
        doc.text(total, PdfDocument::kTableMargin, end.y + 10);
    }
    return doc;
}

std::filesystem::path exportStockDocumentPDF(const std::filesystem::path &folder,
                                             const domain::StockDocument &document,
                                             const std::optional<domain::Business> &business,
                                             bool showCosts)
{
    return drawStockDocument(document, business, showCosts)
        .save(folder, stockDocumentFileName(document));
}

} // namespace tilva::documents
