/*
 * Draws a sale's receipt and the sales report as A4 PDFs and delivers them into a folder. Both
 * drawing functions go down the page with a running baseline `y` in millimetres, advance it as
 * blocks are printed, and pass it to table() as the place to start. Font and size are state kept
 * by the document, so a block that needs others must set them before its texts. The export
 * functions draw first, then save under a name built from the same sale or period.
 */
#include "documents/PdfExports.h"

#include "common/Format.h"
#include "common/Logger.h"
#include "documents/DataUrl.h"
#include "documents/DocumentError.h"
#include "documents/ExportText.h"
#include "domain/NumberText.h"
#include "domain/PaymentMethod.h"
#include "domain/SalesFigures.h"
#include "domain/TimeRange.h"

#include <cmath>
#include <utility>

namespace tilva::documents {

namespace {

using domain::Field;

// Half of the 210 mm page width, so everything placed on it is centred on the page.
constexpr double kCentre = 105;
constexpr double kLeft = 20;
// The box the shop's logo fits in, above its name.
constexpr double kLogoTop = 10;
// These are upper bounds, not the drawn size: the picture keeps its proportions, so a square logo
// comes out 25 × 25 mm.
constexpr double kLogoWidth = 50;
constexpr double kLogoHeight = 25;

// An empty string counts as not set, so a label such as "Tél: " is not printed with nothing after
// it. A text of spaces alone still counts as set.
bool isSet(const Field<std::string> &field)
{
    return field.hasValue() && !field->empty();
}

// A missing instant gives an empty text: the receipt then shows "Date: " alone and the report an
// empty cell.
std::string dateText(const Field<common::Instant> &instant)
{
    return instant.hasValue() ? common::formatDate(*instant) : std::string();
}

// A missing or unreadable amount counts as 0.
double amount(double value)
{
    return std::isfinite(value) ? value : 0;
}

// Goes through the overload above, so NaN and infinity also become 0; a single NaN would otherwise
// turn a whole sum into NaN.
double amount(const Field<double> &value)
{
    return value.hasValue() ? amount(*value) : 0;
}

// The bounds of a period as a reader names them: whole days by their dates alone, the last one
// included ("01/01/2027 - 03/01/2027"), any other period by its dates and times.
std::pair<std::string, std::string> periodBounds(common::Instant start, common::Instant end)
{
    // Whole days come back as calendar days, and localMidnight turns each into the instant that
    // formatDateShort needs.
    if (const auto days = domain::wholeDaysOf({start, end}))
        return {common::formatDateShort(domain::localMidnight(days->first)),
                common::formatDateShort(domain::localMidnight(days->second))};
    return {common::formatDate(start), common::formatDate(end)};
}

// The shop's logo centred at the top; the height it takes, 0 when there is none or it cannot
// be drawn (then the reason is logged and the receipt goes out without it).
double drawLogo(PdfDocument &doc, const Field<std::string> &logo)
{
    if (!isSet(logo))
        return 0;
    // Reading the data URL is inside the try as well, so a DocumentError from either call only
    // costs the logo. Any other exception still ends the receipt. As a failed image() draws
    // nothing, returning 0 leaves the header laid out as for a shop without a logo.
    try {
        return doc.image(dataUrlBytes(*logo), kCentre, kLogoTop, kLogoWidth, kLogoHeight);
    } catch (const DocumentError &error) {
        common::logger().warn("Logo illisible, reçu sans logo:", error.what());
    }
    return 0;
}

} // namespace

std::string paymentLabelOrValue(std::string_view method)
{
    if (auto label = domain::paymentMethodLabel(method)) {
        return *label;
    }
    return std::string(method);
}

std::string mobileMoneyNumberOf(const domain::Sale &sale)
{
    // The sale's own number wins without a look at the payment method. Only the fallback asks for
    // Mobile Money, because with another payment the customer's phone is just a contact and must
    // not appear as the paying number.
    if (isSet(sale.mobileMoneyNumber()))
        return *sale.mobileMoneyNumber();
    if (sale.paymentMethod().valueOr(std::string()) == domain::kPaymentMobileMoney
        && isSet(sale.customerPhone()))
        return *sale.customerPhone();
    return {};
}

std::string receiptFileName(const domain::Sale &sale)
{
    return "recu-" + shortSaleNumber(sale.id()) + ".pdf";
}

std::string salesReportFileName(common::Instant periodStart, common::Instant periodEnd)
{
    return "rapport-ventes-" + common::formatDate(periodStart) + "-" + common::formatDate(periodEnd)
           + ".pdf";
}

// Lays out header, title, customer, table and closing lines in that order, each placed relative to
// the one before. Without a business the title starts at 20 mm.
PdfDocument drawReceipt(const domain::Sale &sale, const std::optional<domain::Business> &business)
{
    PdfDocument doc;
    double y = 20;
    if (business) {
        // The shop's name moves down by the height drawn. A logo 25 mm high covers 10 to 35 mm and
        // puts the name's baseline at 45; with no logo it stays at 20.
        y += drawLogo(doc, business->logo);
        doc.setFont(FontStyle::Bold);
        doc.setFontSize(16);
        doc.text(business->name.valueOr(std::string()), kCentre, y, TextAlign::Center);
        y += 8;
        doc.setFont(FontStyle::Normal);
        doc.setFontSize(9);
        // Pointers avoid copying the fields; they point into `business`, which outlives the loop.
        // A detail that is not set takes no line, so the later ones close up.
        const std::pair<const Field<std::string> *, const char *> details[] = {
            {&business->address, ""},
            {&business->phone, "Tél: "},
            {&business->email, "Email: "},
            {&business->registreCommerce, "RCCM: "},
        };
        for (const auto &[field, prefix] : details) {
            if (isSet(*field)) {
                doc.text(prefix + **field, kCentre, y, TextAlign::Center);
                y += 5;
            }
        }
        y += 5;
    }

    doc.setFont(FontStyle::Bold);
    doc.setFontSize(20);
    doc.text("REÇU DE VENTE", kCentre, y, TextAlign::Center);
    y += 10;

    doc.setFont(FontStyle::Normal);
    doc.setFontSize(10);
    doc.text("N° " + shortSaleNumber(sale.id()), kCentre, y, TextAlign::Center);
    y += 6;
    doc.text("Date: " + dateText(sale.createdAt()), kCentre, y, TextAlign::Center);
    // Sales recorded before tills were numbered have no number.
    if (isSet(sale.number())) {
        y += 6;
        doc.text("N° " + *sale.number(), kCentre, y, TextAlign::Center);
    }
    y += 10;

    if (isSet(sale.customerName()) || isSet(sale.customerPhone())) {
        doc.setFontSize(12);
        doc.text("Client:", kLeft, y);
        y += 6;
        doc.setFontSize(10);
        // Taking these addresses relies on both accessors returning references to fields kept in
        // the sale, not temporaries.
        for (const auto *field : {&sale.customerName(), &sale.customerPhone()}) {
            if (isSet(*field)) {
                doc.text(**field, kLeft, y);
                y += 6;
            }
        }
    }

    std::vector<std::vector<std::string>> rows;
    rows.reserve(sale.items().size());
    double linesTotal = 0;
    for (const domain::SaleLine &line : sale.items()) {
        const double unitPrice = amount(line.unitPrice);
        // The stored subtotal is not trusted: quantity × unit price is what the receipt shows.
        const double lineTotal = line.quantity * unitPrice;
        // The line's "Total" cell shows the price before discount, while this sum takes the
        // discount off. For 2 × 500 with a discount of 100 the table shows 1000, then "-100", and
        // 900 is added here.
        linesTotal += amount(lineTotal) - line.discount();
        rows.push_back({line.productName.empty() ? "Produit inconnu" : line.productName,
                        domain::numberToText(line.quantity), common::formatCurrency(unitPrice),
                        common::formatCurrency(lineTotal)});
        // The discount gets its own row right under its article, with the two middle cells left
        // empty so the amount falls in the "Total" column.
        if (line.discount() > 0) {
            rows.push_back({"Remise", "", "", "-" + common::formatCurrency(line.discount())});
        }
    }
    const TableEnd end = doc.table({"Produit", "Qté", "Prix Unit.", "Total"}, rows, y);

    double total = amount(sale.total());
    // A total that is missing, not finite or exactly 0 is replaced by the sum of the lines after
    // discounts; any other recorded total is printed as it stands, even if the lines add up
    // differently.
    if (total == 0) {
        total = linesTotal;
    }

    // The closing lines go 35 mm below the table; when that would cross the bottom margin
    // they open a new page rather than fall off this one.
    double e = end.y;
    // The limit is 297 - 14.1 = 282.9 mm, so a table ending below about 247.9 mm sends all the
    // closing lines to a new page together. There `e` = 10 puts the payment at 20 mm and the
    // thanks at 45. Texts go on the last page, which is where the table ended, so `end.page` is
    // not needed.
    if (e + 35 > PdfDocument::kPageHeight - PdfDocument::kTableMargin) {
        doc.newPage();
        e = 10;
    }
    doc.setFont(FontStyle::Normal);
    doc.setFontSize(12);
    doc.text("Mode de paiement: "
                 + paymentLabelOrValue(sale.paymentMethod().valueOr(std::string())),
             kLeft, e + 10);
    // The offsets from `e` are fixed: without a number the 15 mm line stays blank and the total
    // does not move up.
    if (const std::string number = mobileMoneyNumberOf(sale); !number.empty()) {
        doc.setFontSize(10);
        doc.text("Numéro: " + number, kLeft, e + 15);
    }
    doc.setFont(FontStyle::Bold);
    doc.setFontSize(14);
    doc.text("TOTAL: " + common::formatCurrency(total), kLeft, e + 20);
    doc.setFont(FontStyle::Normal);
    doc.setFontSize(10);
    doc.text("Merci pour votre achat!", kCentre, e + 35, TextAlign::Center);
    return doc;
}

// Prints the summary above the table, so the figures stay on the first page however many pages the
// sales fill.
PdfDocument drawSalesReport(const std::vector<domain::Sale> &sales, common::Instant periodStart,
                            common::Instant periodEnd,
                            const std::optional<domain::Business> &business,
                            const std::vector<domain::Refund> &refunds)
{
    PdfDocument doc;
    double y = 20;
    if (business) {
        doc.setFont(FontStyle::Bold);
        doc.setFontSize(14);
        doc.text(business->name.valueOr(std::string()), kCentre, y, TextAlign::Center);
        y += 8;
        doc.setFont(FontStyle::Normal);
        doc.setFontSize(8);
        if (isSet(business->address)) {
            doc.text(*business->address, kCentre, y, TextAlign::Center);
            y += 4;
        }
        if (isSet(business->phone)) {
            doc.text("Tél: " + *business->phone, kCentre, y, TextAlign::Center);
            y += 4;
        }
        y += 5;
    }

    doc.setFont(FontStyle::Bold);
    doc.setFontSize(18);
    doc.text("RAPPORT DE VENTES", kCentre, y, TextAlign::Center);
    y += 8;

    doc.setFont(FontStyle::Normal);
    doc.setFontSize(10);
    const auto [from, to] = periodBounds(periodStart, periodEnd);
    doc.text("Période: " + from + " - " + to, kCentre, y, TextAlign::Center);
    y += 12;

    std::vector<std::vector<std::string>> rows;
    rows.reserve(sales.size());
    // Every sale given gets a row, in the order given; there is no filtering by the period here.
    for (const domain::Sale &sale : sales) {
        rows.push_back({shortSaleNumber(sale.id()), dateText(sale.createdAt()),
                        std::to_string(sale.items().size()),
                        paymentLabelOrValue(sale.paymentMethod().valueOr(std::string())),
                        common::formatCurrency(domain::revenueOf(sale.total()))});
    }

    const domain::SaleSummary summary = domain::summaryOf(sales);
    doc.setFontSize(12);
    doc.text("Nombre de ventes: " + std::to_string(summary.count), kLeft, y);
    y += 8;
    doc.text("Chiffre d'affaires: " + common::formatCurrency(summary.total), kLeft, y);
    // Refunds are summed as positive amounts and printed negated: with revenue of 50000 and
    // refunds of 5000 the lines show -5000 and a net of 45000. An empty list leaves both lines
    // out.
    if (!refunds.empty()) {
        double refunded = 0;
        for (const domain::Refund &refund : refunds)
            refunded += refund.total();
        y += 8;
        doc.text("Remboursements: " + common::formatCurrency(-refunded), kLeft, y);
        y += 8;
        doc.text("Chiffre d'affaires net: " + common::formatCurrency(summary.total - refunded),
                 kLeft, y);
    }
    y += 12;

    // Without a shop header the table starts at 60 mm, or at 76 when the two refund lines are
    // present. Nothing follows it, so its end position is ignored.
    doc.table({"N° Vente", "Date", "Articles", "Paiement", "Total"}, rows, y);
    return doc;
}

std::filesystem::path exportReceiptPDF(const std::filesystem::path &folder,
                                       const domain::Sale &sale,
                                       const std::vector<domain::Product> & /*products*/,
                                       const std::optional<domain::Business> &business)
{
    // Drawing is complete before save() runs, so a drawing failure leaves no file behind.
    return drawReceipt(sale, business).save(folder, receiptFileName(sale));
}

std::filesystem::path exportSalesReportPDF(const std::filesystem::path &folder,
                                           const std::vector<domain::Sale> &sales,
                                           const std::vector<domain::Product> & /*products*/,
                                           common::Instant periodStart, common::Instant periodEnd,
                                           const std::optional<domain::Business> &business,
                                           const std::vector<domain::Refund> &refunds)
{
    return drawSalesReport(sales, periodStart, periodEnd, business, refunds)
        .save(folder, salesReportFileName(periodStart, periodEnd));
}

} // namespace tilva::documents
