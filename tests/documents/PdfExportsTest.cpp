/*
 * Exports receipts and sales reports to PDF and reads them back to check what is printed and
 * where. Sales are built by small helpers, go through the export or draw functions, and the
 * resulting file is passed to qpdf and pdffonts before its texts are searched. Expected baselines
 * are in millimetres and are built up from the page top: header lines, then the table, then
 * closing lines set from the table's end. Logos are checked through the images extracted from the
 * file, and damaged ones through the warning caught from the shared logger. The last test makes
 * the download folder impossible to create.
 */
#include "documents/PdfExports.h"
#include "DocumentReaders.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "documents/DocumentError.h"
#include "domain/TimeRange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tilva::documents {
namespace {

namespace fs = std::filesystem;
using domain::Business;
using domain::Product;
using domain::Sale;
using domain::SaleLine;
using test::PdfReading;
using test::PdfText;

constexpr double kPt = 25.4 / 72.0;
// 7.585 mm for a row of one line. The tests add whole rows to the table's top: two sale lines and
// the header end at 46 + 3 × 7.585 = 68.75 mm.
constexpr double kRowHeight = 21.5 * kPt;
constexpr double kToBaseline = (5 + 8.305) * kPt;
constexpr double kBelowBaseline = kRowHeight - kToBaseline;

const common::Instant kSaleTime = common::fromLocal(2026, 1, 5, 9, 7, 30);
// The documents show the first eight characters, "sale_3f9", which also go into the receipt's file
// name.
const std::string kSaleId = "sale_3f9c2b7e-1d4a-4c8e-9b2f-0a1b2c3d4e5f";

// The total is the sum of the stored subtotals, not of quantity times price, and one test relies
// on the two being different. The sum is taken first because the lines are moved into the sale
// afterwards. The sale carries no till number and no Mobile Money number; tests that need one
// rebuild it.
Sale makeSale(std::vector<SaleLine> lines, std::string method = "cash",
              domain::Field<std::string> customerName = {},
              domain::Field<std::string> customerPhone = {}, std::string id = kSaleId)
{
    double total = 0;
    for (const auto &line : lines) {
        total += line.subtotal;
    }
    return Sale({.id = std::move(id),
                 .items = std::move(lines),
                 .total = total,
                 .paymentMethod = std::move(method),
                 .customerName = std::move(customerName),
                 .customerPhone = std::move(customerPhone),
                 .cashierId = "u1",
                 .createdAt = kSaleTime});
}

// The product id is made from the name, so line("Riz", ...) points to "prod_Riz", the product held
// by the fixture. The subtotal agrees with quantity times price; a test that needs a mismatch
// fills in a SaleLine by hand.
SaleLine line(std::string name, double quantity, double unitPrice)
{
    return {"prod_" + name, name, quantity, unitPrice, quantity * unitPrice};
}

class PdfExportsTest : public testing::Test
{
protected:
    // Checks the file with qpdf and the fonts with pdffonts, then reads its texts.
    PdfReading read(const fs::path &file)
    {
        const auto check = test::runCommand("qpdf --check " + test::shellQuote(file.string()));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        // No font outside the Helvetica family may turn up in the file, whichever document is
        // being read.
        EXPECT_THAT(test::pdfFonts(file),
                    testing::Each(testing::Pair(testing::StartsWith("Helvetica"), false)));
        return PdfReading(file);
    }

    // Reports a missing text and returns a blank PdfText instead of an empty optional. The test
    // can then go on, and its position checks fail with values rather than stop on a null access.
    static PdfText at(const PdfReading &pdf, std::string_view text)
    {
        const auto found = pdf.find(text);
        if (!found) {
            ADD_FAILURE() << "missing text: " << text;
            return {};
        }
        return *found;
    }

    // Whether the text stands somewhere on the baseline (a row of the table).
    static bool onBaseline(const PdfReading &pdf, std::string_view text, double baseline)
    {
        // The same amount may be printed several times, as unit price, line total or grand total,
        // so a single find could return one from another row. One hit within 0.01 mm of the row's
        // baseline is enough.
        for (const PdfText &t : pdf.findAll(text)) {
            if (std::abs(t.baseline - baseline) < 0.01) {
                return true;
            }
        }
        return false;
    }

    // 105 mm is half the 210 mm width of an A4 page.
    static void expectCentred(const PdfText &t, double baseline, double size)
    {
        EXPECT_NEAR(t.centre(), 105, 0.2);
        EXPECT_NEAR(t.baseline, baseline, 0.05);
        EXPECT_NEAR(t.fontSize, size, 0.05);
    }

    static void expectLeft(const PdfText &t, double baseline, double size)
    {
        EXPECT_NEAR(t.left, 20, 0.05);
        EXPECT_NEAR(t.baseline, baseline, 0.05);
        EXPECT_NEAR(t.fontSize, size, 0.05);
    }

    test::TempDir tmp;
    // Members are initialised in the order of their declaration, so this one has to stay below
    // tmp. The folder is not created here, which leaves that to the export, and its accents put a
    // non-ASCII path to the test.
    const fs::path downloads = tmp.path() / "Téléchargements";
    const std::vector<Product> products{Product({.id = "prod_Riz", .name = "Riz", .price = 500})};
};

TEST_F(PdfExportsTest, ReceiptWithoutBusinessStartsWithItsTitle)
{
    const Sale sale = makeSale({line("Riz parfumé", 2, 1500), line("Savon", 1, 9500)});
    const fs::path file = exportReceiptPDF(downloads, sale, products, std::nullopt);
    EXPECT_EQ(file, tmp.path() / "Téléchargements" / "recu-sale_3f9.pdf");
    const PdfReading pdf = read(file);
    EXPECT_EQ(pdf.pageCount(), 1);

    expectCentred(at(pdf, "REÇU DE VENTE"), 20, 20);
    expectCentred(at(pdf, "N° sale_3f9"), 30, 10);
    expectCentred(at(pdf, "Date: " + common::formatDate(kSaleTime)), 36, 10);
    EXPECT_FALSE(pdf.find("Client:"));

    // The date stands at 36 and the table begins 10 mm below it, as there is neither a till number
    // nor a customer in between.
    const double tableTop = 46;
    const PdfText header = at(pdf, "Produit");
    EXPECT_NEAR(header.baseline, tableTop + kToBaseline, 0.05);
    EXPECT_NEAR(header.fontSize, 10, 0.05);
    for (const char *title : {"Qté", "Prix Unit.", "Total"}) {
        EXPECT_NEAR(at(pdf, title).baseline, header.baseline, 0.01) << title;
    }
    const PdfText rice = at(pdf, "Riz parfumé");
    EXPECT_NEAR(rice.baseline, tableTop + kRowHeight + kToBaseline, 0.05);
    EXPECT_TRUE(onBaseline(pdf, common::formatCurrency(3000), rice.baseline));
    EXPECT_TRUE(onBaseline(pdf, common::formatCurrency(1500), rice.baseline));
    EXPECT_TRUE(onBaseline(pdf, "2", rice.baseline));

    // The header and two lines end at 68.75 mm, which puts the payment at 78.75, the total at
    // 88.75 and the thanks at 103.75. The closing lines follow the table's end, so another row
    // moves all three.
    const double end = tableTop + 3 * kRowHeight;
    expectLeft(at(pdf, "Mode de paiement: Espèces"), end + 10, 12);
    expectLeft(at(pdf, "TOTAL: " + common::formatCurrency(12500)), end + 20, 14);
    expectCentred(at(pdf, "Merci pour votre achat!"), end + 35, 10);
}

TEST_F(PdfExportsTest, ReceiptShowsTheTillsNumberUnderTheDateAndMovesTheTableDown)
{
    const Sale unnumbered = makeSale({line("Riz", 2, 500)});
    // A sale rebuilt from its own init differs by the number alone, so any change in the layout
    // comes from that number.
    domain::SaleInit init = unnumbered.init();
    init.number = std::string("C2-000153");
    const Sale numbered(std::move(init));
    const PdfReading pdf = read(exportReceiptPDF(downloads, numbered, products, std::nullopt));

    expectCentred(at(pdf, "N° sale_3f9"), 30, 10);
    expectCentred(at(pdf, "Date: " + common::formatDate(kSaleTime)), 36, 10);
    expectCentred(at(pdf, "N° C2-000153"), 42, 10);
    // The extra line takes 6 mm, moving the table from 46 to 52.
    const double tableTop = 52;
    EXPECT_NEAR(at(pdf, "Produit").baseline, tableTop + kToBaseline, 0.05);
    expectLeft(at(pdf, "Mode de paiement: Espèces"), tableTop + 2 * kRowHeight + 10, 12);

    // The sale without a number keeps the receipt it always had.
    const PdfReading old
        = read(exportReceiptPDF(tmp.path() / "avant", unnumbered, products, std::nullopt));
    EXPECT_FALSE(old.find("C2-000153"));
    // The one hit is the line with the short id; a blank till number line would be a second.
    EXPECT_EQ(old.findAll("N° ").size(), 1u);
    EXPECT_NEAR(at(old, "Produit").baseline, 46 + kToBaseline, 0.05);
}

TEST_F(PdfExportsTest, ReceiptHeaderShowsTheBusinessDetailsThatAreSet)
{
    const Sale sale = makeSale({line("Riz", 1, 500)});
    {
        // The title stands at 33 mm plus 5 mm for each detail that is set: one detail gives 38,
        // the four of the next block give 53, and none gives 33.
        const Business shop{.id = "b1", .name = "Boutique Awa", .phone = "77 123 45 67"};
        const PdfReading pdf = read(exportReceiptPDF(downloads, sale, products, shop));
        expectCentred(at(pdf, "Boutique Awa"), 20, 16);
        expectCentred(at(pdf, "Tél: 77 123 45 67"), 28, 9);
        expectCentred(at(pdf, "REÇU DE VENTE"), 38, 20);
    }
    {
        const Business shop{.id = "b1",
                            .name = "Boutique Awa",
                            .address = "Rue 10, Dakar",
                            .phone = "77 123 45 67",
                            .email = "awa@example.com",
                            .registreCommerce = "SN-DKR-2024-B-123"};
        const PdfReading pdf = read(exportReceiptPDF(downloads, sale, products, shop));
        expectCentred(at(pdf, "Rue 10, Dakar"), 28, 9);
        expectCentred(at(pdf, "Tél: 77 123 45 67"), 33, 9);
        expectCentred(at(pdf, "Email: awa@example.com"), 38, 9);
        expectCentred(at(pdf, "RCCM: SN-DKR-2024-B-123"), 43, 9);
        expectCentred(at(pdf, "REÇU DE VENTE"), 53, 20);
    }
    // An empty detail counts as not set.
    {
        // An empty string and a null are both tried here; neither may print a line or take up its
        // 5 mm.
        const Business shop{.id = "b1", .name = "Boutique Awa", .address = "", .email = nullptr};
        const PdfReading pdf = read(exportReceiptPDF(downloads, sale, products, shop));
        expectCentred(at(pdf, "REÇU DE VENTE"), 33, 20);
    }
    // A business without a name keeps the header's layout.
    {
        // The title is at 33 and not at 20 as for a sale without any business: the space for the
        // name is kept though nothing is printed in it.
        const PdfReading pdf
            = read(exportReceiptPDF(downloads, sale, products, Business{.id = "b2"}));
        expectCentred(at(pdf, "REÇU DE VENTE"), 33, 20);
    }
    // Each receipt is its own file: the name is never reused.
    EXPECT_EQ(test::filesIn(tmp.path() / "Téléchargements").size(), 4u);
    // Four exports of the same sale ask for the same file name, and the fourth gets the suffix
    // (3).
    EXPECT_TRUE(fs::exists(tmp.path() / "Téléchargements" / "recu-sale_3f9 (3).pdf"));
}

// A file that cannot be opened gives an empty string, so a wrong path shows up as a failed
// comparison in the caller.
std::string fileBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes as the settings store a picture: a data: URL, encoded here by coreutils.
std::string dataUrlOf(const std::string &type, const std::string &bytes, const fs::path &dir)
{
    const fs::path file = dir / "picture.bin";
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // base64 reads them. A later call overwrites the same file.
    std::ofstream(file, std::ios::binary) << bytes;
    // The option -w0 keeps base64 from breaking its output every 76 characters, which would put
    // line ends inside the URL.
    const auto encoded = test::runCommand("base64 -w0 " + test::shellQuote(file.string()));
    EXPECT_EQ(encoded.exitCode, 0) << encoded.output;
    return "data:" + type + ";base64," + encoded.output;
}

// The lines the logger writes for the length of the scope.
struct LogCapture
{
    std::vector<std::string> lines;
    LogCapture()
    {
        // The sink holds a pointer to this object, so the capture must stay where it was built and
        // must not be copied.
        common::logger().setSink(
            [this](common::LogLevel, const std::string &line) { lines.push_back(line); });
    }
    // Takes the sink away before the lines it writes to are destroyed. Two captures must not
    // overlap, since the end of one would also silence the other.
    ~LogCapture() { common::logger().setSink({}); }
};

// One pixel of a binary PPM (P6) or PGM (P5) file as pdfimages writes them.
std::vector<int> pnmPixel(const std::string &pnm, int x, int y)
{
    std::istringstream in(pnm);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Exactly one whitespace byte separates the header from the pixels. Reading it as a single
    // byte matters, because a first pixel byte may itself look like whitespace.
    in.get();
    const int channels = magic == "P6" ? 3 : 1;
    const auto start = static_cast<std::size_t>(in.tellg());
    std::vector<int> pixel;
    for (int c = 0; c < channels; ++c) {
        // Pixels lie row by row with their channels side by side. In a P6 picture 40 pixels wide,
        // pixel (5, 5) starts at (5 × 40 + 5) × 3 = 615 bytes after the header. The cast keeps 255
        // from turning into -1 where char is signed, and at() throws if the position lies outside
        // the file.
        pixel.push_back(static_cast<unsigned char>(
            pnm.at(start + static_cast<std::size_t>((y * width + x) * channels + c))));
    }
    return pixel;
}

TEST_F(PdfExportsTest, ReceiptShowsTheShopsLogoAboveItsName)
{
    const Sale sale = makeSale({line("Riz", 1, 500)});
    const std::string data = TILVA_TEST_DATA_DIR;
    // The encoding is the one pdfimages reports: "jpeg" for a picture kept as JPEG data, "image"
    // for plain raster data.
    const struct
    {
        const char *type;
        std::string file;
        std::string encoding;
    } cases[] = {
        {"image/png", data + "/logo.png", "image"},
        {"image/jpeg", data + "/logo.jpg", "jpeg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = fileBytes(c.file);
        const Business shop{
            .id = "b1", .name = "Boutique Awa", .logo = dataUrlOf(c.type, bytes, tmp.path())};
        LogCapture log;
        const fs::path file = exportReceiptPDF(downloads, sale, products, shop);
        const PdfReading pdf = read(file);
        // The message after the check is evaluated only on failure, when there is a first line to
        // show.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();

        const std::vector<test::PdfImage> images = test::pdfImages(file);
        // The PNG's transparency is stored as a separate mask, which pdfimages lists as an entry
        // of its own; the search by type passes over it.
        const auto picture = std::find_if(images.begin(), images.end(),
                                          [](const auto &i) { return i.type == "image"; });
        ASSERT_NE(picture, images.end());
        EXPECT_EQ(picture->page, 0);
        EXPECT_EQ(picture->encoding, c.encoding);
        // Both pictures are twice as wide as high: they fill the 50 × 25 mm box.
        const int wide = picture->width;
        // The resolution gives the printed size: 50 mm is 1.97 inches, so a picture 100 pixels
        // wide would have to read 50.8 pixels per inch.
        EXPECT_NEAR(picture->xPpi, wide / (50 / 25.4), 0.5);
        EXPECT_NEAR(picture->yPpi, picture->height / (25 / 25.4), 0.5);
        // The header goes down by the logo's 25 mm.
        expectCentred(at(pdf, "Boutique Awa"), 45, 16);
        // 33 mm without a logo plus 25 gives 58, just as the name goes from 20 to 45.
        expectCentred(at(pdf, "REÇU DE VENTE"), 58, 20);

        // The picture read back: the JPEG as it was given, the PNG's colours and transparency.
        const fs::path out = tmp.path() / "extracted";
        fs::create_directories(out);
        // With -all, pdfimages writes a picture in the format it is stored in. The JPEG can
        // therefore be compared byte for byte, which shows that it was not compressed again.
        const auto extracted = test::runCommand("pdfimages -all " + test::shellQuote(file.string())
                                                + " " + test::shellQuote((out / "logo").string()));
        ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
        if (c.encoding == "jpeg") {
            EXPECT_EQ(fileBytes(out / "logo-000.jpg"), bytes);
        } else {
            // Without -all the pictures come out as uncompressed PNM files that pnmPixel can read:
            // number 000 holds the colours and 001 the mask.
            const auto plain = test::runCommand("pdfimages " + test::shellQuote(file.string()) + " "
                                                + test::shellQuote((out / "plain").string()));
            ASSERT_EQ(plain.exitCode, 0) << plain.output;
            const std::string colours = fileBytes(out / "plain-000.ppm");
            const std::string alpha = fileBytes(out / "plain-001.ppm");
            EXPECT_EQ(pnmPixel(colours, 5, 5), (std::vector<int>{5, 150, 105}));
            EXPECT_EQ(pnmPixel(colours, 30, 10), (std::vector<int>{0, 0, 0}));
            // The mask is grey, whether written with one channel or three.
            EXPECT_EQ(pnmPixel(alpha, 5, 5).front(), 255);
            EXPECT_EQ(pnmPixel(alpha, 30, 10).front(), 255);
            // This point is fully transparent, while (30, 10) is opaque black. Reading both shows
            // that black and transparent areas are not confused.
            EXPECT_EQ(pnmPixel(alpha, 30, 2).front(), 0);
        }
        // The extracted files have fixed names, so they are cleared before the next picture is
        // tried.
        fs::remove_all(out);
    }
}

TEST_F(PdfExportsTest, ReceiptWithADamagedLogoGoesOutWithoutItAndLogsWhy)
{
    const Sale sale = makeSale({line("Riz", 1, 500)});
    const std::string png = fileBytes(std::string(TILVA_TEST_DATA_DIR) + "/logo.png");
    // The cases fail at different steps: the picture's decoding, the choice of format, the base64
    // text and the data: address itself. The PNG cut at 60 bytes keeps its signature and its 33
    // bytes of opening header, so it is still recognised as a PNG and fails as an unreadable one.
    const struct
    {
        std::string logo;
        std::string reason;
    } cases[] = {
        {dataUrlOf("image/png", png.substr(0, 60), tmp.path()), "image PNG illisible"},
        {dataUrlOf("image/jpeg", "\xFF\xD8\xFF\xE0 not a jpeg", tmp.path()),
         "image JPEG illisible"},
        {dataUrlOf("image/gif", "GIF89a\x01\x00\x01\x00", tmp.path()),
         "format d'image non pris en charge (PNG ou JPEG seulement)"},
        {"data:image/png;base64,iVBORw0K*GgoAAAANSUhEUg", "contenu base64 endommagé"},
        {"https://example.com/logo.png", "ce n'est pas une adresse data:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        const Business shop{.id = "b1", .name = "Boutique Awa", .logo = c.logo};
        // Lives for one pass of the loop, so the comparison below sees the warnings of a single
        // receipt.
        LogCapture log;
        const fs::path file = exportReceiptPDF(downloads, sale, products, shop);
        const PdfReading pdf = read(file);
        EXPECT_TRUE(test::pdfImages(file).empty());
        // The name and title stand where they do for a shop without a logo: a picture that cannot
        // be drawn must not leave its 25 mm empty.
        expectCentred(at(pdf, "Boutique Awa"), 20, 16);
        expectCentred(at(pdf, "REÇU DE VENTE"), 33, 20);
        EXPECT_TRUE(pdf.find("TOTAL: " + common::formatCurrency(500)));
        // The whole list is compared, so a second warning for the same logo would fail as well.
        EXPECT_EQ(log.lines,
                  std::vector<std::string>{"[WARN] Logo illisible, reçu sans logo: " + c.reason});
    }
    // An empty logo is no logo: nothing to log.
    LogCapture log;
    exportReceiptPDF(downloads, sale, products, Business{.id = "b1", .logo = ""});
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(PdfExportsTest, ReceiptCustomerBlockAndLineTotals)
{
    // A Mobile Money sale from the point of sale carries the number as the customer phone.
    {
        const Sale sale = makeSale({line("Riz", 1, 500)}, "mobile-money", {}, "770001122");
        const PdfReading pdf = read(exportReceiptPDF(downloads, sale, products, std::nullopt));
        // The customer block starts 10 mm below the date, at 46, and takes 6 mm per line: the
        // phone is at 52 and the table begins at 58.
        expectLeft(at(pdf, "Client:"), 46, 12);
        expectLeft(at(pdf, "770001122"), 52, 10);
        EXPECT_NEAR(at(pdf, "Produit").baseline, 58 + kToBaseline, 0.05);
        EXPECT_TRUE(pdf.find("Mode de paiement: Mobile Money"));
    }
    // The Mobile Money number under the payment: the sale's own, else the phone the point of
    // sale kept; none for another payment.
    {
        const struct
        {
            const char *method;
            domain::Field<std::string> phone;
            domain::Field<std::string> number;
            std::optional<std::string> shown;
        } cases[] = {
            {"mobile-money", std::string("770001122"), {}, "770001122"},
            {"mobile-money", std::string("770001122"), std::string("771112233"), "771112233"},
            {"mobile-money", {}, {}, std::nullopt},
            {"cash", std::string("770001122"), {}, std::nullopt},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.method) + " " + c.shown.value_or("-"));
            Sale sale = makeSale({line("Riz", 1, 500)}, c.method, {}, c.phone);
            // makeSale has no parameter for the Mobile Money number, so the sale is built again
            // from its own values with the number added.
            sale = Sale({.id = sale.id(),
                         .items = sale.items(),
                         .total = sale.total(),
                         .paymentMethod = sale.paymentMethod(),
                         .customerPhone = sale.customerPhone(),
                         .mobileMoneyNumber = c.number,
                         .createdAt = sale.createdAt()});
            const fs::path file = tmp.path() / "numero.pdf";
            // Drawing and writing directly leaves the download folder out of it, and the cases can
            // share one file because it is read before the next one is written.
            drawReceipt(sale, std::nullopt).writeTo(file);
            const PdfReading pdf = read(file);
            const auto payment = at(pdf, "Mode de paiement: ");
            const auto number = pdf.find("Numéro:");
            EXPECT_EQ(number.has_value(), c.shown.has_value());
            if (c.shown) {
                EXPECT_TRUE(pdf.find("Numéro: " + *c.shown));
                // Baselines grow down the page, so the number must stand below the payment and
                // above the total.
                EXPECT_GT(number->baseline, payment.baseline);
                EXPECT_LT(number->baseline, at(pdf, "TOTAL:").baseline);
            }
        }
    }
    {
        // The stored subtotal of 999 contradicts 2 × 1500 = 3000. The receipt prints 3000 on the
        // line, yet keeps the sale's total of 999 + 1500 = 2499.
        SaleLine odd{"prod_x", "", 2, 1500, 999};
        SaleLine fraction{"prod_y", "Huile 日本", 1.5, 1000, 1500};
        const Sale sale
            = makeSale({odd, fraction}, "cheque", std::string("Fatou Diop"), std::string("+221"));
        const PdfReading pdf = read(exportReceiptPDF(downloads, sale, products, std::nullopt));
        expectLeft(at(pdf, "Fatou Diop"), 52, 10);
        expectLeft(at(pdf, "+221"), 58, 10);
        // quantity × unit price, not the stored subtotal; an empty name reads "Produit inconnu".
        const PdfText unknown = at(pdf, "Produit inconnu");
        EXPECT_TRUE(onBaseline(pdf, common::formatCurrency(3000), unknown.baseline));
        EXPECT_FALSE(pdf.find(common::formatCurrency(999)));
        const PdfText oil = at(pdf, "Huile ??");
        // The quantity is printed with its fraction and a decimal point, neither rounded nor
        // written with a comma.
        EXPECT_TRUE(onBaseline(pdf, "1.5", oil.baseline));
        // The sale's own total stands, and an unknown method is shown as it is.
        EXPECT_TRUE(pdf.find("TOTAL: " + common::formatCurrency(2499)));
        EXPECT_TRUE(pdf.find("Mode de paiement: cheque"));
    }
}

TEST_F(PdfExportsTest, ReceiptClosingLinesMoveToANewPageRatherThanFallOff)
{
    std::vector<SaleLine> lines;
    // The header and 27 lines end at 46 + 28 × 7.585 = 258.4 mm, so the table still fits on the
    // first page. The thanks, 35 mm further down, would be at 293.4, beyond the bottom margin.
    for (int i = 1; i <= 27; ++i) {
        lines.push_back(line("Article " + std::to_string(i), 1, 100));
    }
    const PdfReading pdf
        = read(exportReceiptPDF(downloads, makeSale(lines), products, std::nullopt));
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_EQ(at(pdf, "Article 27").page, 0);
    const PdfText total = at(pdf, "TOTAL: " + common::formatCurrency(2700));
    EXPECT_EQ(total.page, 1);
    // On the new page the closing lines keep their spacing: the total at 30 and the thanks 15 mm
    // below it.
    expectLeft(total, 30, 14);
    expectCentred(at(pdf, "Merci pour votre achat!"), 45, 10);
}

TEST_F(PdfExportsTest, ReportOfNoSalesShowsZerosAndTheHeaderAlone)
{
    const common::Instant start = common::fromLocal(2026, 1, 5);
    const common::Instant end = common::fromLocal(2026, 1, 5, 18, 30);
    const fs::path file = exportSalesReportPDF(downloads, {}, products, start, end, std::nullopt);
    // The period goes into the file name with its times, the slashes and colons replaced by
    // dashes.
    EXPECT_EQ(file.filename(), "rapport-ventes-05-01-2026 00-00-05-01-2026 18-30.pdf");
    const PdfReading pdf = read(file);

    expectCentred(at(pdf, "RAPPORT DE VENTES"), 20, 18);
    expectCentred(at(pdf, "Période: 05/01/2026 00:00 - 05/01/2026 18:30"), 28, 10);
    expectLeft(at(pdf, "Nombre de ventes: 0"), 40, 12);
    expectLeft(at(pdf, "Chiffre d'affaires: " + common::formatCurrency(0)), 48, 12);
    const PdfText header = at(pdf, "N° Vente");
    EXPECT_NEAR(header.baseline, 60 + kToBaseline, 0.05);
    for (const char *title : {"Date", "Articles", "Paiement", "Total"}) {
        EXPECT_NEAR(at(pdf, title).baseline, header.baseline, 0.01) << title;
    }
    // The header's fill is the only one, as there are no rows to shade.
    EXPECT_EQ(test::pdfFills(file).size(), 1u);
}

// Chosen days are named by their dates, the last one included; any other period by its times.
TEST_F(PdfExportsTest, ReportNamesItsPeriodAsItWasChosen)
{
    using std::chrono::year;
    const auto days
        = [](domain::Day first, domain::Day last) { return domain::TimeRange::days(first, last); };
    // The report receives two instants and no word on how they were chosen, so it has to tell
    // whole days from the instants alone. An end set exactly at midnight is printed with its time,
    // which keeps it apart from a period built from days.
    struct Case
    {
        const char *name;
        domain::TimeRange period;
        std::string line;
    } cases[] = {
        {"three days", days(year(2027) / 1 / 1, year(2027) / 1 / 3),
         "Période: 01/01/2027 - 03/01/2027"},
        {"one day", days(year(2027) / 2 / 28, year(2027) / 2 / 28),
         "Période: 28/02/2027 - 28/02/2027"},
        {"midnight to midnight",
         {common::fromLocal(2027, 1, 1), common::fromLocal(2027, 1, 2)},
         "Période: 01/01/2027 00:00 - 02/01/2027 00:00"},
        {"up to now",
         {common::fromLocal(2027, 1, 1), common::fromLocal(2027, 1, 3, 14, 5)},
         "Période: 01/01/2027 00:00 - 03/01/2027 14:05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = tmp.path() / (std::string(c.name) + ".pdf");
        drawSalesReport({}, c.period.start, c.period.end, std::nullopt).writeTo(file);
        expectCentred(at(read(file), c.line), 28, 10);
    }
}

TEST_F(PdfExportsTest, ReportHeaderHasNameAddressAndPhoneOnly)
{
    const Business shop{.id = "b1",
                        .name = "Boutique Awa",
                        .address = "Rue 10, Dakar",
                        .phone = "77 123 45 67",
                        .email = "awa@example.com",
                        .registreCommerce = "SN-DKR-2024-B-123"};
    const Sale sale = makeSale({line("Riz", 2, 500), line("Savon", 3, 250)}, "card");
    const PdfReading pdf = read(exportSalesReportPDF(downloads, {sale}, products, kSaleTime,
                                                     kSaleTime, std::optional(shop)));
    // The details go down by 4 mm here, against 5 on the receipt. The title comes to 41 instead of
    // 20, and the count, the revenue and the table all move by the same 21 mm: 40 becomes 61, 48
    // becomes 69 and 60 becomes 81.
    expectCentred(at(pdf, "Boutique Awa"), 20, 14);
    expectCentred(at(pdf, "Rue 10, Dakar"), 28, 8);
    expectCentred(at(pdf, "Tél: 77 123 45 67"), 32, 8);
    EXPECT_FALSE(pdf.find("Email: awa@example.com"));
    EXPECT_FALSE(pdf.find("RCCM: SN-DKR-2024-B-123"));
    expectCentred(at(pdf, "RAPPORT DE VENTES"), 41, 18);
    expectLeft(at(pdf, "Nombre de ventes: 1"), 61, 12);
    expectLeft(at(pdf, "Chiffre d'affaires: " + common::formatCurrency(1750)), 69, 12);

    // Short number, date, number of lines (not units), label, total.
    const PdfText number = at(pdf, "sale_3f9");
    EXPECT_NEAR(number.baseline, 81 + kRowHeight + kToBaseline, 0.05);
    // The sale has two lines but 2 + 3 = 5 units, so a "2" on this row can be told from a count of
    // units.
    for (const std::string &cell : {common::formatDate(kSaleTime), std::string("2"),
                                    std::string("Carte"), common::formatCurrency(1750)}) {
        EXPECT_TRUE(onBaseline(pdf, cell, number.baseline)) << cell;
    }
}

TEST_F(PdfExportsTest, ReportOfManySalesSpansPagesWithTheHeaderRepeated)
{
    std::vector<Sale> sales;
    for (int i = 0; i < 200; ++i) {
        char id[16];
        // Gives ids such as "V0000007-x". The report cuts them to eight characters, "V0000007",
        // which still differ from one sale to the next, so a row can be searched by its number.
        std::snprintf(id, sizeof id, "V%07d-x", i);
        sales.push_back(makeSale({line("Riz", 1, 100 + i)}, "cash", {}, {}, id));
    }
    const PdfReading pdf = read(
        exportSalesReportPDF(downloads, sales, products, kSaleTime, kSaleTime, std::nullopt));
    ASSERT_GE(pdf.pageCount(), 6);
    EXPECT_TRUE(pdf.find("Nombre de ventes: 200"));
    // The totals run from 100 to 299: 200 × 100, plus 0 + 1 + ... + 199 = 19,900, which is 39,900
    // in all.
    EXPECT_TRUE(pdf.find("Chiffre d'affaires: " + common::formatCurrency(200 * 100 + 199 * 100)));

    const auto headers = pdf.findAll("N° Vente");
    ASSERT_EQ(int(headers.size()), pdf.pageCount());
    // Starts at the second page, because the first header stands lower, under the title and the
    // totals.
    for (int page = 1; page < pdf.pageCount(); ++page) {
        EXPECT_EQ(headers[page].page, page);
        EXPECT_NEAR(headers[page].baseline, 40 * kPt + kToBaseline, 0.05);
    }
    int lastPage = 0;
    double lastBaseline = 0;
    for (int i = 0; i < 200; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "V%07d", i);
        const auto found = pdf.findAll(number);
        ASSERT_EQ(found.size(), 1u) << number;
        // Page and baseline together must grow from one sale to the next, so the rows keep the
        // order of the list across page breaks.
        EXPECT_TRUE(found[0].page > lastPage
                    || (found[0].page == lastPage && found[0].baseline > lastBaseline));
        EXPECT_LE(found[0].baseline + kBelowBaseline, 297 - 40 * kPt + 0.01);
        lastPage = found[0].page;
        lastBaseline = found[0].baseline;
    }
    EXPECT_EQ(lastPage, pdf.pageCount() - 1);
}

TEST_F(PdfExportsTest, FailureToWriteRaisesAndDeliversNothing)
{
    // A plain file stands where the download folder should be, so the folder can neither be
    // created nor written to.
    const fs::path blocker = tmp.path() / "fichier";
    std::ofstream(blocker) << "x";
    try {
        exportReceiptPDF(blocker, makeSale({line("Riz", 1, 500)}), products, std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const DocumentError &e) {
        // The start of the message alone is compared; the reason after it is left open.
        EXPECT_THAT(e.what(), testing::StartsWith("Impossible d'enregistrer le fichier: "));
    }
    // The blocking file must be all that is left, with no partial document beside it.
    EXPECT_EQ(test::filesIn(tmp.path()), std::vector<fs::path>{blocker});
}

} // namespace
} // namespace tilva::documents
