/*
 * Builds the cash report of a till, provisional (X) or closing (Z), and lays it out for a column
 * printer, as plain text or as a PDF. cashReportLines alone decides the content and wording, as a
 * list of typed lines; cashReportPrint and drawCashReport each walk that list and decide only the
 * layout. A new figure added there therefore reaches every output, whereas a new kind of line
 * needs a case in both walks. cashReportText is the printed form without its bold marks.
 */
#include "documents/CashReport.h"

#include "common/Format.h"
#include "domain/PaymentMethod.h"

#include <algorithm>

namespace tilva::documents {

namespace {

using Kind = ReportLine::Kind;
using common::formatCurrency;

// Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). "500 F CFA" takes
// 12 bytes because of its two special spaces but 9 columns; padding by size() would push amounts
// out of line.
int widthOf(std::string_view text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// An amount taken off, "-1 500 F CFA"; nothing taken off reads "0 F CFA".
std::string minus(double amount)
{
    // Negating 0 gives -0.0, whose sign bit formatCurrency would print as "-0 F CFA", hence the
    // separate zero.
    return formatCurrency(amount == 0 ? 0.0 : -amount);
}

std::string signedAmount(double amount)
{
    // formatCurrency writes the minus itself, so only a gain needs its sign added; zero stays
    // unsigned.
    return (amount > 0 ? "+" : "") + formatCurrency(amount);
}

std::string dateOf(const std::string &iso)
{
    return common::formatDate(std::string_view(iso));
}

// "HH:mm" of the local time.
std::string timeOf(const std::string &iso)
{
    const std::string date = dateOf(iso);
    // Relies on formatDate ending in "HH:mm": the last five characters of "05/01/2026 09:07" are
    // "09:07". A text that isn't a date comes back empty from dateOf and stays empty.
    return date.size() >= 5 ? date.substr(date.size() - 5) : date;
}

// Collects the report's lines in order. take() moves them out, so it comes last.
class Lines
{
public:
    void add(Kind kind, std::string label, std::string amount = {})
    {
        lines_.push_back({kind, std::move(label), std::move(amount)});
    }
    void pair(std::string label, double amount)
    {
        add(Kind::Pair, std::move(label), formatCurrency(amount));
    }
    std::vector<ReportLine> take() { return std::move(lines_); }

private:
    std::vector<ReportLine> lines_;
};

void addHeader(Lines &out, const std::optional<domain::Business> &business)
{
    // Without a business the report starts straight at its title, with no gap above it.
    if (!business) {
        return;
    }
    const auto set = [](const domain::Field<std::string> &field) {
        // A field may be absent or present but blank; either way its line is left out.
        return field.hasValue() && !field->empty();
    };
    if (set(business->name)) {
        out.add(Kind::Centred, *business->name);
    }
    if (set(business->address)) {
        out.add(Kind::Centred, *business->address);
    }
    if (set(business->phone)) {
        out.add(Kind::Centred, "Tel: " + *business->phone);
    }
    if (set(business->registreCommerce)) {
        out.add(Kind::Centred, "RCCM: " + *business->registreCommerce);
    }
    out.add(Kind::Gap, "");
}

// One section for a means of payment other than cash. The difference is counted less expected, so
// 9 500 found for 10 000 expected reads "-500 F CFA", a shortage. Without a count only the
// expected amount is shown.
void addCounted(Lines &out, const char *section, double expected, bool counted, double amount)
{
    out.add(Kind::Section, section);
    out.pair("Attendu", expected);
    if (counted) {
        out.pair("Constaté", amount);
        out.add(Kind::Pair, "Écart", signedAmount(amount - expected));
    }
}

} // namespace

std::vector<ReportLine> cashReportLines(const CashReportInput &input)
{
    const domain::CashSummary &s = input.summary;
    const domain::CashFigures &f = s.figures;
    // Decides what belongs to a closing alone: the number, the closing time and user, the counted
    // amounts and the rectifications.
    const bool z = !input.provisional;
    Lines out;
    addHeader(out, input.business);
    out.add(Kind::Title,
            z ? "RAPPORT Z N° " + std::to_string(s.zNumber) : "RAPPORT X (provisoire)");
    out.add(Kind::Centred, s.tillLabel);
    if (input.duplicate) {
        // A title line, so that the mark stands out in bold on the printer and in the PDF alike.
        out.add(Kind::Title, "DUPLICATA");
    }
    out.add(Kind::Gap, "");
    out.add(Kind::Text, "Ouverture: " + dateOf(s.openedAt) + " par " + s.openedBy);
    if (z) {
        out.add(Kind::Text, "Clôture: " + dateOf(s.closedAt) + " par " + s.closedBy);
    }
    // With no tickets there is no first or last number to quote.
    out.add(Kind::Text, f.ticketCount == 0 ? std::string("Tickets: aucun")
                                           : "Tickets: " + f.firstNumber + " à " + f.lastNumber
                                                 + " (" + std::to_string(f.ticketCount) + ")");

    out.add(Kind::Section, "VENTES PAR MODE DE PAIEMENT");
    for (const domain::MethodFigure &method : f.sales) {
        // A method without a known label is printed under its raw code, so its amount still
        // appears.
        out.pair(domain::paymentMethodLabel(method.method).value_or(method.method) + "  "
                     + std::to_string(method.count) + " vente(s)",
                 method.amount);
    }
    out.pair("Total des ventes:", f.totalSales());
    // Cancellations and refunds appear in brackets with a minus, as "(-1 500 F CFA)"; the figures
    // themselves are passed as positive amounts.
    out.add(Kind::Pair, "Annulations: " + std::to_string(f.voidCount),
            "(" + minus(f.voidAmount) + ")");
    out.add(Kind::Pair, "Remboursements: " + std::to_string(f.refundCount),
            "(" + minus(f.refundAmount) + ")");
    out.pair("Chiffre d'affaires net:", f.netRevenue());

    out.add(Kind::Section, "ESPÈCES");
    out.pair("Fond de caisse", f.openingFloat);
    // The opening difference gets a line only when there is one.
    if (f.openingDifference != 0) {
        out.add(Kind::Pair, "Écart à l'ouverture", signedAmount(f.openingDifference));
    }
    out.pair("Ventes en espèces", f.cashSales);
    out.add(Kind::Pair, "Annulations en espèces", minus(f.cashVoids));
    out.add(Kind::Pair, "Remboursements en espèces", minus(f.cashRefunds));
    out.pair("Encaissements clients (espèces)", f.customerPaymentsCash);
    out.pair("Entrées d'espèces", f.entries);
    out.add(Kind::Pair, "Sorties d'espèces", minus(f.exits));
    out.pair("Espèces attendues", f.expectedCash());
    // A provisional report shows no count even if the summary carries one.
    if (z && s.counted) {
        const double variance = s.variance();
        out.pair("Espèces comptées", s.countedCash);
        out.add(Kind::Pair,
                "Écart:", signedAmount(variance) + " (" + domain::varianceWord(variance) + ")");
        // A reason is printed only beside a difference.
        if (variance != 0) {
            out.add(Kind::Text, "Motif: " + s.varianceReason);
        }
        out.pair("Versement", s.withdrawn);
        out.pair("Fond de caisse conservé", s.keptFloat);
    }

    // The count is passed on only for a closing, as with cash above.
    addCounted(out, "MOBILE MONEY", f.expectedMobileMoney(), z && s.mobileMoneyCounted,
               s.countedMobileMoney);
    addCounted(out, "CARTE", f.expectedCard(), z && s.cardCounted, s.countedCard);
    out.add(Kind::Section, "CRÉDIT CLIENT");
    // Returns on credit are taken off here, so the line shows net credit sales.
    out.pair("Ventes à crédit", f.creditSales - f.creditReturns);
    out.pair("Encaissements clients", f.customerPayments);

    if (!f.movements.empty()) {
        out.add(Kind::Section, "MOUVEMENTS D'ESPÈCES");
        for (const domain::MovementLine &m : f.movements) {
            out.add(Kind::Text, timeOf(m.at) + " "
                                    + (m.type == domain::kCashIn ? "Entrée" : "Sortie") + " "
                                    + formatCurrency(m.amount) + " " + m.reason
                                    + (m.note.empty() ? "" : " (" + m.note + ")"));
        }
    }
    if (!f.cashiers.empty()) {
        out.add(Kind::Section, "PAR CAISSIER");
        for (const domain::CashierFigure &c : f.cashiers) {
            // A cashier without a name still gets a line, under a dash.
            const std::string name = c.name.empty() ? std::string("—") : c.name;
            out.pair(name + ": " + std::to_string(c.sales) + " vente(s)", c.amount);
            if (c.voids > 0) {
                out.add(Kind::Pair, "  Annulations: " + std::to_string(c.voids),
                        "(" + minus(c.voidAmount) + ")");
            }
            if (c.refunds > 0) {
                out.add(Kind::Pair, "  Remboursements: " + std::to_string(c.refunds),
                        "(" + minus(c.refundAmount) + ")");
            }
        }
    }
    if (f.heldCount > 0) {
        out.add(Kind::Text, "Tickets en attente: " + std::to_string(f.heldCount) + " ("
                                + formatCurrency(f.heldAmount) + ")");
    }
    if (z) {
        // Rectifications are added below the closing figures, which stay as first counted. The
        // difference is worked out again from the corrected count: 48 000 counted against 50 000
        // expected gives "-2 000 F CFA".
        for (const domain::Rectification &r : input.rectifications) {
            out.add(Kind::Gap, "");
            out.add(Kind::Text, "Rectifié le " + common::formatDate(r.at) + " par " + r.user
                                    + ": espèces comptées " + formatCurrency(r.countedCash)
                                    + ", écart " + signedAmount(r.countedCash - f.expectedCash())
                                    + ". Motif: " + r.reason);
        }
    }
    out.add(Kind::Gap, "");
    out.add(Kind::Text, "Imprimé le " + common::formatDate(input.printedAt));
    return out.take();
}

// Lays the lines out in a fixed number of character columns. Widths come from widthOf, and bold is
// carried as a flag beside the text.
std::vector<PrintLine> cashReportPrint(const CashReportInput &input, int columns)
{
    std::vector<PrintLine> printed;
    const auto centred = [&](const std::string &text, bool bold) {
        for (const std::string &part : wrapLine(text, columns)) {
            // Half of the free columns go in front: "RAPPORT Z N° 12" is 15 wide, so on 32 columns
            // it gets 17 / 2 = 8 spaces. The floor of 0 matters because a negative pad would turn
            // into a huge size_t.
            const int pad = std::max(0, (columns - widthOf(part)) / 2);
            printed.push_back({std::string(static_cast<std::size_t>(pad), ' ') + part, bold});
        }
    };
    for (const ReportLine &line : cashReportLines(input)) {
        switch (line.kind) {
        case Kind::Title:
            centred(line.label, true);
            break;
        case Kind::Centred:
            centred(line.label, false);
            break;
        case Kind::Gap:
            printed.push_back({"", false});
            break;
        case Kind::Section:
            printed.push_back({"", false});
            for (const std::string &part : wrapLine(line.label, columns)) {
                printed.push_back({part, true});
            }
            break;
        case Kind::Text:
            for (const std::string &part : wrapLine(line.label, columns)) {
                printed.push_back({part, false});
            }
            break;
        case Kind::Pair: {
            // The spaces left between label and amount, which put the amount against the right
            // edge: "Versement" (9) and "12 500 F CFA" (12) on 32 columns leave 11.
            const int room = columns - widthOf(line.label) - widthOf(line.amount);
            if (room >= 1) {
                printed.push_back(
                    {line.label + std::string(static_cast<std::size_t>(room), ' ') + line.amount,
                     false});
                // Leaves the switch, so the two-step layout below serves only pairs that don't
                // fit.
                break;
            }
            // "Encaissements clients (espèces)" is 31 wide and leaves no room for an amount on 32
            // columns: the label is wrapped, then the amount follows right-aligned on a line of
            // its own.
            for (const std::string &part : wrapLine(line.label, columns)) {
                printed.push_back({part, false});
            }
            const int pad = std::max(0, columns - widthOf(line.amount));
            printed.push_back(
                {std::string(static_cast<std::size_t>(pad), ' ') + line.amount, false});
            break;
        }
        }
    }
    return printed;
}

std::string cashReportText(const CashReportInput &input, int columns)
{
    std::string text;
    for (const PrintLine &line : cashReportPrint(input, columns)) {
        text += line.text;
        text += '\n';
    }
    return text;
}

PdfDocument drawCashReport(const CashReportInput &input)
{
    constexpr double kLeft = 20;
    constexpr double kCentre = 105;
    constexpr double kAmount = 140;
    constexpr double kBottom = 280;
    PdfDocument doc;
    double y = 20;
    // Starts a new page when the next line would pass the bottom: at y = 276 a height of 6 reaches
    // 282, beyond 280. It may reset y, so it has to run before y is used for drawing.
    const auto room = [&](double height) {
        if (y + height > kBottom) {
            doc.newPage();
            y = 20;
        }
    };
    for (const ReportLine &line : cashReportLines(input)) {
        switch (line.kind) {
        case Kind::Title:
            room(9);
            // Each kind sets its own style and size after the page check, so no line depends on
            // what was drawn before it.
            doc.setFont(FontStyle::Bold);
            doc.setFontSize(16);
            doc.text(line.label, kCentre, y, TextAlign::Center);
            y += 9;
            break;
        case Kind::Centred:
            room(6);
            doc.setFont(FontStyle::Normal);
            doc.setFontSize(10);
            doc.text(line.label, kCentre, y, TextAlign::Center);
            y += 6;
            break;
        case Kind::Gap:
            // A gap draws nothing and needs no page check; the line after it makes its own.
            y += 4;
            break;
        case Kind::Section:
            // Covers the 4 above the heading and the 7 below it, so the heading isn't drawn past
            // the bottom.
            room(12);
            y += 4;
            doc.setFont(FontStyle::Bold);
            doc.setFontSize(11);
            doc.text(line.label, kLeft, y);
            y += 7;
            break;
        case Kind::Text:
            for (const std::string &part : wrapLine(line.label, 90)) {
                // Checked for each wrapped part, so a long text can continue on the next page.
                room(6);
                doc.setFont(FontStyle::Normal);
                doc.setFontSize(10);
                doc.text(part, kLeft, y);
                y += 6;
            }
            break;
        case Kind::Pair:
            room(6);
            doc.setFont(FontStyle::Normal);
            doc.setFontSize(10);
            doc.text(line.label, kLeft, y);
            // Amounts start at a fixed position and aren't right-aligned. Labels aren't wrapped
            // here, so they have to fit between kLeft and kAmount.
            doc.text(line.amount, kAmount, y);
            y += 6;
            break;
        }
    }
    return doc;
}

std::string cashReportFileName(const CashReportInput &input)
{
    const std::string &code = input.summary.tillCode;
    // Only a closing has its number in the name: till "C1" gives "rapport-z-C1-12.pdf" for closing
    // 12, while its provisional reports all share "rapport-x-C1.pdf".
    return input.provisional
               ? "rapport-x-" + code + ".pdf"
               : "rapport-z-" + code + "-" + std::to_string(input.summary.zNumber) + ".pdf";
}

} // namespace tilva::documents
