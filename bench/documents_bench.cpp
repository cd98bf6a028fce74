// The sales workbook and the sales report against the bare libraries writing the same cells
// and strings, with the peak memory of each case.
#include "common/Format.h"
#include "common/Time.h"
#include "common/Uuid.h"
#include "documents/ExcelExports.h"
#include "documents/ExportText.h"
#include "documents/PdfExports.h"
#include "documents/WinAnsi.h"
#include "targets/Target.h"

#include <benchmark/benchmark.h>
#include <hpdf.h>
#include <xlsxwriter.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tilva::common::Instant;
using tilva::domain::Product;
using tilva::domain::Sale;
using tilva::domain::SaleLine;

struct DataSet
{
    std::vector<Product> products;
    std::vector<Sale> sales;
};

// Builds the records from a fixed seed, so counts, prices and quantities repeat from run to run;
// the identifiers come from uuidV4() and take nothing from this generator. Products are picked
// with random() % productCount, so productCount must not be zero when sales are wanted.
DataSet makeDataSet(std::size_t productCount, std::size_t saleCount)
{
    DataSet data;
    std::mt19937 random(42);
    data.products.reserve(productCount);
    for (std::size_t i = 0; i < productCount; ++i) {
        const double price = 100 + static_cast<double>(random() % 20000);
        data.products.emplace_back(
            tilva::domain::ProductInit{.id = "prod_" + tilva::common::uuidV4(),
                                       .name = "Produit " + std::to_string(i),
                                       .price = price,
                                       .cost = price * 0.7,
                                       .stock = static_cast<double>(random() % 200),
                                       .category = "Catégorie " + std::to_string(i % 20)});
    }
    const char *methods[] = {"cash", "mobile-money", "card"};
    const Instant start = tilva::common::fromLocal(2025, 10, 1);
    data.sales.reserve(saleCount);
    for (std::size_t i = 0; i < saleCount; ++i) {
        std::vector<SaleLine> lines;
        double total = 0;
        const std::size_t count = 1 + random() % 5;
        for (std::size_t k = 0; k < count; ++k) {
            const Product &p = data.products[random() % productCount];
            const double quantity = 1 + static_cast<double>(random() % 4);
            // One line in fifty names a product that has since been deleted.
            const std::string id = random() % 50 == 0 ? "prod_gone" : p.id();
            lines.push_back({id, p.name(), quantity, *p.price(), quantity * *p.price()});
            total += quantity * *p.price();
        }
        // Index 1 of methods is mobile-money, so exactly the sales paid that way get a phone
        // number. The creation times run three minutes apart in ascending order, which lets the
        // report benchmark take its first and last sale as the limits of the period: 100 000 sales
        // cover about 208 days.
        const bool mobile = i % 3 == 1;
        data.sales.emplace_back(tilva::domain::SaleInit{
            .id = "sale_" + tilva::common::uuidV4(),
            .items = std::move(lines),
            .total = total,
            .paymentMethod = std::string(methods[i % 3]),
            .customerName = i % 7 == 0 ? tilva::domain::Field<std::string>(std::string("Client"))
                                       : tilva::domain::Field<std::string>(),
            .customerPhone = mobile ? tilva::domain::Field<std::string>(std::string("770001122"))
                                    : tilva::domain::Field<std::string>(),
            .cashierId = "u1",
            .createdAt = start + std::chrono::minutes(3 * i)});
    }
    return data;
}

double residentMb(const char *field);

// The resident size the records themselves take, which the caller holds before any export.
double recordsMb = 0;

// The records are built on the first call and live until the program ends, so references to them
// stay valid. That first call also sets recordsMb, which is zero until then; callers therefore
// fetch the data before they reset the peak or start the timed loop.
const DataSet &bigData()
{
    static const DataSet data = [] {
        const double before = residentMb("VmRSS");
        DataSet built = makeDataSet(5000, 100000);
        recordsMb = residentMb("VmRSS") - before;
        return built;
    }();
    return data;
}

// Copies the 10 000 oldest sales, about the first 21 days, and relies on bigData() holding at
// least that many. The copy is made before the caller reads its baseline, so it counts in peak_MB
// but not in added_peak_MB or records_MB.
std::vector<Sale> reportSales()
{
    const auto &all = bigData().sales;
    return {all.begin(), all.begin() + 10000};
}

// Resets the peak resident size to the current one, so that each case reports its own peak.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Reads one memory field of /proc/self/status, named without its colon, and divides the kernel's
// kB by 1 024. A line "VmRSS: 204800 kB" gives 200: strtod skips the blanks and stops at the unit.
// A field that is not found gives 0.
double residentMb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
        }
    }
    return 0;
}

// A temporary folder that lives as long as the object. The benchmarks read file sizes before it
// goes out of scope, because the destructor removes the folder with everything in it.
struct Scratch
{
    fs::path dir;
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "tilva-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    }
    ~Scratch() { fs::remove_all(dir); }
};

// To be called after the loop, with the resident size read just before it. With a baseline of 180
// and a peak of 195, peak_MB is 195 and added_peak_MB is 15: the first includes the records
// already held, the second is the growth during the loop.
void reportMemory(benchmark::State &state, double baseline)
{
    const double peak = residentMb("VmHWM");
    state.counters["peak_MB"] = peak;
    state.counters["added_peak_MB"] = peak - baseline;
    state.counters["records_MB"] = recordsMb;
}

// The sales workbook as the export writes it.
void BM_SalesWorkbookExport(benchmark::State &state)
{
    const DataSet &data = bigData();
    Scratch scratch;
    const fs::path file = scratch.dir / "ventes.xlsx";
    resetPeakMemory();
    const double baseline = residentMb("VmRSS");
    for (auto _ : state) {
        tilva::documents::writeSalesWorkbook(file, scratch.dir, data.sales, data.products);
    }
    // Nine columns for each sale and the header row, plus ten summary cells: 9 x 100 001 + 10 =
    // 900 019 cells a workbook.
    const double cells = 9.0 * (data.sales.size() + 1) + 10;
    state.counters["cells_per_s"]
        = benchmark::Counter(cells * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
    reportMemory(state, baseline);
    // Comes after reportMemory(), which sets the peak_MB counter this target names.
    tilva::bench::targetAtMost(state, "peak_MB", 100);
}

// libxlsxwriter alone writing the same cells (six texts and three numbers a row, prepared in
// advance), in the same constant-memory mode.
void BM_SalesWorkbookRawLibxlsxwriter(benchmark::State &state)
{
    const DataSet &data = bigData();
    struct Row
    {
        std::string texts[6];
        double numbers[3];
    };
    // Filled before the baseline is read and outside the loop, so neither the formatting nor these
    // strings count in the time or in added_peak_MB.
    std::vector<Row> rows;
    rows.reserve(data.sales.size());
    for (const Sale &sale : data.sales) {
        rows.push_back({{tilva::documents::shortSaleNumber(sale.id()),
                         tilva::common::formatDate(*sale.createdAt()),
                         tilva::documents::formatTimeOfDay(*sale.createdAt()), "Espèces",
                         sale.customerName().valueOr(std::string("Anonyme")),
                         sale.customerPhone().valueOr(std::string("-"))},
                        {static_cast<double>(sale.items().size()), *sale.total(), 1234.5}});
    }
    Scratch scratch;
    const std::string file = (scratch.dir / "raw.xlsx").string();
    std::string tmpdir = scratch.dir.string();
    resetPeakMemory();
    const double baseline = residentMb("VmRSS");
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In this mode libxlsxwriter keeps only the current row in memory and flushes it when a
        // later row begins, so cells must be written row by row from top to bottom.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpdir.data();
        options.use_zip64 = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(file.c_str(), &options);
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Ventes");
        for (lxw_col_t c = 0; c < 9; ++c) {
            worksheet_write_string(sheet, 0, c, "En-tête", nullptr);
        }
        lxw_row_t r = 1;
        for (const Row &row : rows) {
            for (lxw_col_t c = 0; c < 6; ++c) {
                worksheet_write_string(sheet, r, c, row.texts[c].c_str(), nullptr);
            }
            for (lxw_col_t c = 0; c < 3; ++c) {
                worksheet_write_number(sheet, r, 6 + c, row.numbers[c], nullptr);
            }
            ++r;
        }
        lxw_worksheet *summary = workbook_add_worksheet(book, "Résumé");
        for (lxw_row_t s = 0; s < 5; ++s) {
            worksheet_write_string(summary, s, 0, "Métrique", nullptr);
            worksheet_write_number(summary, s, 1, 1.0, nullptr);
        }
        // Closing assembles the file from the temporary sheet data and frees the book, so it
        // belongs inside the timed loop and the book must not be used afterwards.
        if (workbook_close(book) != LXW_NO_ERROR) {
            state.SkipWithError("workbook_close failed");
        }
    }
    const double cells = 9.0 * (rows.size() + 1) + 10;
    state.counters["cells_per_s"]
        = benchmark::Counter(cells * state.iterations(), benchmark::Counter::kIsRate);
    reportMemory(state, baseline);
}

// The report PDF of 10 000 sales as the export draws it.
void BM_SalesReportExport(benchmark::State &state)
{
    const std::vector<Sale> sales = reportSales();
    const Instant start = *sales.front().createdAt();
    const Instant end = *sales.back().createdAt();
    Scratch scratch;
    const fs::path file = scratch.dir / "rapport.pdf";
    resetPeakMemory();
    const double baseline = residentMb("VmRSS");
    for (auto _ : state) {
        tilva::documents::drawSalesReport(sales, start, end, std::nullopt).writeTo(file);
    }
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(sales.size() * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
    reportMemory(state, baseline);
}

void HPDF_STDCALL ignoreError(HPDF_STATUS, HPDF_STATUS, void *) {}

// libharu alone drawing the same strings at fixed row positions: no measuring, wrapping,
// fills or colours.
void BM_SalesReportRawLibharu(benchmark::State &state)
{
    const std::vector<Sale> sales = reportSales();
    // Converted beforehand to the one-byte text the WinAnsiEncoding font expects, so that the
    // conversion stays out of the timed loop.
    std::vector<std::array<std::string, 5>> rows;
    rows.reserve(sales.size());
    for (const Sale &sale : sales) {
        rows.push_back({tilva::documents::toWinAnsi(tilva::documents::shortSaleNumber(sale.id())),
                        tilva::documents::toWinAnsi(tilva::common::formatDate(*sale.createdAt())),
                        std::to_string(sale.items().size()),
                        tilva::documents::toWinAnsi(
                            tilva::documents::paymentLabelOrValue(*sale.paymentMethod())),
                        tilva::documents::toWinAnsi(tilva::common::formatCurrency(*sale.total()))});
    }
    Scratch scratch;
    const std::string file = (scratch.dir / "raw.pdf").string();
    resetPeakMemory();
    const double baseline = residentMb("VmRSS");
    // A4 in points, with y counted from the bottom edge. Rows start at 781.89 and step down 21.5
    // while y is at least 60, which gives 34 rows a page: the 34th lies at 72.39 and the next
    // would be at 50.89. The 10 000 sales therefore take 295 pages.
    const float height = 841.89f;
    for (auto _ : state) {
        HPDF_Doc doc = HPDF_New(ignoreError, nullptr);
        HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
        HPDF_Font font = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
        HPDF_Page page = nullptr;
        float y = 0;
        for (const auto &row : rows) {
            // True for the first row and whenever the page is full. The open text block has to be
            // closed on the old page before a new one begins.
            if (!page || y < 60) {
                if (page) {
                    HPDF_Page_EndText(page);
                }
                page = HPDF_AddPage(doc);
                HPDF_Page_SetWidth(page, 595.28f);
                HPDF_Page_SetHeight(page, height);
                HPDF_Page_SetFontAndSize(page, font, 10);
                HPDF_Page_BeginText(page);
                y = height - 60;
            }
            float x = 45;
            for (const std::string &text : row) {
                HPDF_Page_TextOut(page, x, y, text.c_str());
                x += 100;
            }
            y -= 21.5f;
        }
        // Closes the block of the last page, which no further row closes. It relies on at least
        // one row, as page is null otherwise.
        HPDF_Page_EndText(page);
        HPDF_SaveToFile(doc, file.c_str());
        HPDF_Free(doc);
    }
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(rows.size() * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
    reportMemory(state, baseline);
}

} // namespace

// The iteration counts are fixed, so both sides of a pair write the same number of files.
BENCHMARK(BM_SalesWorkbookExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SalesWorkbookRawLibxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SalesReportExport)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SalesReportRawLibharu)->Unit(benchmark::kMillisecond)->Iterations(5);
