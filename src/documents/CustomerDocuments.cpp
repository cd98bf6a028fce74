/*
 * Turns a customer's payment receipt and account statement into text lines, and the statement into
 * a PDF as well. The balances are printed as the receipt and the statement carry them, with
 * nothing added up here, so the figures must be final before they arrive. Both forms of the
 * statement use the same helpers for the customer and the start of the period, which keeps their
 * wording alike. Exporting draws the document first, then saves it under a name made from the
 * customer's name and the end of the period.
 */
#include "documents/CustomerDocuments.h"

#include "common/Format.h"
#include "documents/PdfExports.h"

#include <cctype>

namespace tilva::documents {

namespace {

using common::formatCurrency;

// Half the 210 mm width of an A4 page: the x around which centred text is drawn.
constexpr double kCentre = 105;

// Without a business nothing is added, not even the closing blank line, so the title comes first.
// With one, a missing name still takes a line, left empty, while a missing or empty address or
// phone takes none.
void header(std::vector<std::string> &lines, const std::optional<domain::Business> &business)
{
    if (!business) {
        return;
    }
    lines.push_back(business->name.valueOr(std::string()));
    if (business->address.hasValue() && !business->address->empty()) {
        lines.push_back(*business->address);
    }
    if (business->phone.hasValue() && !business->phone->empty()) {
        lines.push_back("Tél: " + *business->phone);
    }
    lines.emplace_back();
}

std::string customerLine(const domain::Customer &customer)
{
    std::string line = "Client: " + customer.name();
    if (customer.fields().phone.hasValue()) {
        line += " (" + *customer.fields().phone + ")";
    }
    return line;
}

// A statement without a start runs from the opening of the account, and these words take the place
// of the date.
std::string periodStart(const domain::Statement &statement)
{
    return statement.start ? common::formatDateShort(*statement.start) : "l'ouverture du compte";
}

} // namespace

std::vector<std::string> paymentReceiptLines(const domain::PaymentReceipt &receipt,
                                             const std::optional<domain::Business> &business,
                                             std::string_view username)
{
    const auto &p = receipt.payment.fields();
    std::vector<std::string> lines;
    header(lines, business);
    lines.emplace_back("REÇU DE PAIEMENT");
    lines.push_back("N° " + p.number);
    lines.push_back("Date: " + common::formatDate(p.createdAt));
    lines.push_back(customerLine(receipt.customer));
    lines.emplace_back();
    lines.push_back("Ancien solde: " + domain::balanceText(receipt.previousBalance));
    // The sign tells a payment from its cancellation: an amount of -5000 is printed as 5000 under
    // "Montant annulé", followed by the motif. Zero counts as received.
    if (p.amount >= 0) {
        lines.push_back("Montant reçu: " + formatCurrency(p.amount));
    } else {
        lines.push_back("Montant annulé: " + formatCurrency(-p.amount));
        lines.push_back("Motif: " + p.note.valueOr(std::string()));
    }
    lines.push_back("Mode: " + paymentLabelOrValue(p.method));
    lines.push_back("Nouveau solde: " + domain::balanceText(receipt.newBalance));
    lines.emplace_back();
    lines.push_back("Par: " + std::string(username));
    return lines;
}

std::vector<std::string> statementLines(const domain::Statement &statement,
                                        const std::optional<domain::Business> &business)
{
    std::vector<std::string> lines;
    header(lines, business);
    lines.emplace_back("RELEVÉ DE COMPTE");
    lines.push_back(customerLine(statement.customer));
    lines.emplace_back();
    lines.push_back("Solde au " + periodStart(statement) + ": "
                    + domain::balanceText(statement.openingBalance));
    for (const domain::StatementLine &line : statement.lines) {
        // The debit decides the sign: above zero the line gets "+" and the debit, otherwise "-"
        // and the credit. A line with debit 0 and credit 2000 therefore prints 2000 after a minus.
        const std::string amount
            = line.debit > 0 ? "+" + formatCurrency(line.debit) : "-" + formatCurrency(line.credit);
        lines.push_back(common::formatDateShort(line.at) + " " + line.number + " " + line.label
                        + " " + amount + " = " + formatCurrency(line.balance));
    }
    lines.push_back("Solde au " + common::formatDateShort(statement.end) + ": "
                    + domain::balanceText(statement.closingBalance));
    return lines;
}

// Places the blocks from top to bottom, y being where the next one goes. With a business, its name
// is at 20, the title at 31, the customer at 41, the opening balance at 48 and the table at 54;
// without one, everything from the title down moves up by 7.
PdfDocument drawStatement(const domain::Statement &statement,
                          const std::optional<domain::Business> &business)
{
    PdfDocument doc;
    double y = 20;
    if (business) {
        doc.setFont(FontStyle::Bold);
        doc.setFontSize(14);
        doc.text(business->name.valueOr(std::string()), kCentre, y, TextAlign::Center);
        y += 7;
    }
    doc.setFont(FontStyle::Bold);
    doc.setFontSize(18);
    doc.text("RELEVÉ DE COMPTE", kCentre, y + 4, TextAlign::Center);
    y += 14;
    doc.setFont(FontStyle::Normal);
    doc.setFontSize(11);
    doc.text(customerLine(statement.customer), 14, y);
    y += 7;
    doc.text("Solde au " + periodStart(statement) + ": "
                 + domain::balanceText(statement.openingBalance),
             14, y);
    y += 6;
    std::vector<std::vector<std::string>> rows;
    for (const domain::StatementLine &line : statement.lines) {
        // A side that is not above zero stays blank, so the amount stands in the column of its own
        // kind, without the sign that the text form needs.
        rows.push_back({common::formatDateShort(line.at), line.number, line.label,
                        line.debit > 0 ? formatCurrency(line.debit) : "",
                        line.credit > 0 ? formatCurrency(line.credit) : "",
                        formatCurrency(line.balance)});
    }
    // The height of the table depends on its rows, so the closing balance is placed from where the
    // table reports its end, not from y.
    const TableEnd end
        = doc.table({"Date", "N°", "Opération", "Débit", "Crédit", "Solde"}, rows, y);
    doc.setFont(FontStyle::Bold);
    doc.setFontSize(11);
    doc.text("Solde au " + common::formatDateShort(statement.end) + ": "
                 + domain::balanceText(statement.closingBalance),
             14, end.y + 8);
    return doc;
}

std::string statementFileName(std::string_view customerName, common::Instant date)
{
    std::string name;
    // The name is handled byte by byte. The bytes of an accented letter in UTF-8 are all 0x80 or
    // above, and the cast to unsigned char keeps them from passing for control characters where
    // char is signed.
    for (const char c : customerName) {
        // Spaces and the characters a file system refuses become dashes; letters stay.
        const bool unsafe = c == ' '
                            || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos
                            || static_cast<unsigned char>(c) < 0x20;
        name.push_back(unsafe ? '-' : c);
    }
    std::string day = common::formatDateShort(date);
    // A slash in the date would be read as a folder separator.
    for (char &c : day) {
        if (c == '/') {
            c = '-';
        }
    }
    return "releve-" + name + "-" + day + ".pdf";
}

std::filesystem::path exportStatementPDF(const std::filesystem::path &folder,
                                         const domain::Statement &statement,
                                         const std::optional<domain::Business> &business)
{
    return drawStatement(statement, business)
        .save(folder, statementFileName(statement.customer.name(), statement.end));
}

} // namespace tilva::documents
