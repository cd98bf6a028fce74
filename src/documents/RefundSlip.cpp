/*
 * Turns a refund into a slip for the printer or a PDF. refundSlipOf gathers what the refund itself
 * lacks from the sale and cashier repositories, and refundSlipText writes the result as lines.
 * drawRefundSlip splits that same text back into lines and places them on pages, so a line added
 * to the text also appears in the PDF. It recognises the title by comparing each line with
 * title(), which both functions use. exportRefundSlipPDF draws, names and saves in one call.
 */
#include "documents/RefundSlip.h"

#include "common/Format.h"
#include "documents/PdfExports.h"
#include "documents/ReceiptLayout.h"
#include "domain/NumberText.h"

namespace tilva::documents {

namespace {

// A field holding an empty text counts as unset, so no label is printed with nothing after it.
bool isSet(const domain::Field<std::string> &field)
{
    return field.hasValue() && !field->empty();
}

// Expects a positive amount: the sign is simply put in front of the formatted text.
std::string negative(double amount)
{
    return "-" + common::formatCurrency(amount);
}

std::string title(const domain::Refund &refund)
{
    return (refund.isVoid() ? "ANNULATION N° " : "AVOIR N° ") + refund.number();
}

// An unset id, an unknown cashier and a cashier without username all give an empty text, which
// refundSlipText takes as no line to print.
std::string usernameOf(domain::CashierRepository &cashiers, const domain::Field<std::string> &id)
{
    if (!isSet(id))
        return {};
    const std::optional<domain::Cashier> cashier = cashiers.findById(*id);
    return cashier ? cashier->username.valueOr(std::string()) : std::string();
}

} // namespace

RefundSlip refundSlipOf(const domain::Refund &refund, domain::SaleRepository &sales,
                        domain::CashierRepository &cashiers, bool duplicate)
{
    RefundSlip slip{.refund = refund, .duplicate = duplicate};
    const std::optional<domain::Sale> sale = sales.findById(refund.saleId());
    // A sale not found and a sale without number both fall back to a reference made from the
    // refund's own sale id, so the slip still names its origin.
    if (sale && isSet(sale->number()))
        slip.saleNumber = *sale->number();
    else
        slip.saleNumber = common::formatReference(refund.saleId());
    // Left unset when the sale or its date is missing; the text then drops the " du …" part.
    if (sale && sale->createdAt().hasValue())
        slip.saleDate = *sale->createdAt();
    slip.cashierName = usernameOf(cashiers, refund.fields().cashierId);
    slip.approverName = usernameOf(cashiers, refund.fields().approvedBy);
    return slip;
}

std::string refundSlipText(const RefundSlip &slip, const std::optional<domain::Business> &business)
{
    const domain::Refund &refund = slip.refund;
    const domain::RefundInit &f = refund.fields();
    std::string text;
    const auto line = [&text](const std::string &content) {
        text += content;
        text += '\n';
    };
    // The whole header hangs on the name: without it the address, phone and RCCM are left out too.
    if (business && isSet(business->name)) {
        line(*business->name);
        if (isSet(business->address))
            line(*business->address);
        if (isSet(business->phone))
            line("Tel: " + *business->phone);
        if (isSet(business->registreCommerce))
            line("RCCM: " + *business->registreCommerce);
        line("");
    }
    line(title(refund));
    if (slip.duplicate)
        line("DUPLICATA");
    line("");
    line("Vente d'origine: N° " + slip.saleNumber
         + (slip.saleDate ? " du " + common::formatDate(*slip.saleDate) : std::string()));
    line("");
    line("--- Articles ---");
    for (const domain::RefundLine &item : refund.lines()) {
        line(item.productName);
        // Only the subtotal carries the minus sign, and it is read from the line, not recomputed
        // from quantity and price.
        line("  " + domain::numberToText(item.quantity) + " x "
             + common::formatCurrency(item.unitPrice) + " = " + negative(item.subtotal));
        if (!item.restock)
            line("  non remis en stock");
    }
    line("");
    line(std::string(26, '-'));
    line("Total remboursé: " + negative(refund.total()));
    line("Mode: " + paymentLabelOrValue(refund.method()));
    line("Motif: " + f.reason);
    if (isSet(f.note))
        line("Note: " + *f.note);
    if (!slip.cashierName.empty())
        line("Par: " + slip.cashierName);
    if (!slip.approverName.empty())
        line("Autorisé par: " + slip.approverName);
    line("Date: " + common::formatDate(refund.createdAt()));
    return text;
}

PdfDocument drawRefundSlip(const RefundSlip &slip, const std::optional<domain::Business> &business)
{
    // A4 is 210 by 297 mm: 105 is half its width, and 277 leaves 20 at the bottom, as much as at
    // the top.
    constexpr double kLeft = 20;
    constexpr double kCentre = 105;
    constexpr double kBottom = 277;
    PdfDocument doc;
    double y = 20;
    const std::string titleLine = title(slip.refund);
    for (const std::string &text : textLines(refundSlipText(slip, business))) {
        // Tested before drawing, so a line at exactly 277 still fits. Without a shop header the
        // title stands at 20, the next line at 29, then one every 6 down to 275; the following
        // one, at 281, starts a new page at 20.
        if (y > kBottom) {
            doc.newPage();
            y = 20;
        }
        // The font is set again for each line, which brings back the normal one after the title
        // and gives a new page its font.
        const bool isTitle = text == titleLine;
        doc.setFont(isTitle ? FontStyle::Bold : FontStyle::Normal);
        doc.setFontSize(isTitle ? 16 : 10);
        if (isTitle || text == "DUPLICATA")
            doc.text(text, kCentre, y, TextAlign::Center);
        else
            doc.text(text, kLeft, y);
        y += isTitle ? 9 : 6;
    }
    return doc;
}

std::string refundSlipFileName(const domain::Refund &refund)
{
    return "avoir-" + refund.number() + ".pdf";
}

std::filesystem::path exportRefundSlipPDF(const std::filesystem::path &folder,
                                          const RefundSlip &slip,
                                          const std::optional<domain::Business> &business)
{
    return drawRefundSlip(slip, business).save(folder, refundSlipFileName(slip.refund));
}

} // namespace tilva::documents
