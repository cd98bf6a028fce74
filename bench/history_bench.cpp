// The sales history over the 50 000-product / 1 000 000-sale shop. Each iteration times the
// screen beside the bare SQLite work of the same size, in the same run: opening it on "Tout"
// until its first cards are painted, beside reading the first screenful of rows with the count
// and the sum of the totals; one keystroke of search over "Tout", until the cards are painted
// again, beside scanning the items text of every sale for the text typed. The bare side is a
// connection of its own to the same file with the application's connection settings, reading
// every column of every row it steps. The counters give the medians, their ratio, and the
// resident memory with "Tout" open: all of it (VmRSS, which counts the database's mapped
// pages) beside the process's own (RssAnon). These cases run before every other (see
// CMakeLists.txt), so that what the others freed and the allocator kept does not count in it.
#include "app/Shop.h"
#include "generator/DataSetGenerator.h"
#include "targets/Target.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/history/HistoryScreen.h"
#include "ui/screens/history/SaleListModel.h"
#include "ui/widgets/CardGridView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace tilva;

constexpr std::size_t kProducts = 50'000;
constexpr std::size_t kSales = 1'000'000;
// As many rows as the first screen shows, and a few more.
constexpr int kScreenful = 50;

struct HistoryShop
{
    bench::DataSet data = bench::ensureDataSet("shop-50k-1m", kProducts, kSales);
    bench::BenchShop dir{data.dataDir};
    ui::ToastService toasts;
    app::Shop &services = dir.shop();
    std::optional<domain::Cashier> admin = services.cashierRepository()->findById(data.adminId);

    HistoryShop()
    {
        if (!admin)
            throw std::runtime_error("the data set has no administrator");
    }

    template<typename Condition>
    static void waitFor(Condition condition)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > 300'000)
                throw std::runtime_error("the screen did not answer");
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

HistoryShop &shop()
{
    static HistoryShop instance;
    return instance;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

void report(benchmark::State &state, const std::vector<double> &bare,
            const std::vector<double> &screen)
{
    state.counters["bare_ms"] = median(bare);
    state.counters["screen_ms"] = median(screen);
    state.counters["ratio"] = median(bare) > 0 ? median(screen) / median(bare) : 0;
}

// A line of /proc/self/status in megabytes: "VmRSS" (all resident memory), "RssAnon" (the
// process's own) or "RssFile" (pages of mapped files, the database among them).
double statusMb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// The database file opened on its own with the application's connection settings (the WAL
// journal, the memory map), as the bare work reads it.
class BareDatabase
{
public:
    explicit BareDatabase(const std::filesystem::path &file)
    {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK) {
            sqlite3_close(db_);
            throw std::runtime_error("cannot open the data set");
        }
        try {
            bench::applyConnectionSettings(db_);
        } catch (...) {
            sqlite3_close(db_);
            throw;
        }
    }
    ~BareDatabase() { sqlite3_close(db_); }

    // Steps through every row, reading every column, and answers the number of rows.
    std::int64_t run(const char *sql, const std::vector<std::string> &texts)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        for (std::size_t i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(statement, int(i) + 1, texts[i].c_str(), -1, SQLITE_TRANSIENT);
        std::int64_t rows = 0;
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    bytes += std::size_t(sqlite3_column_bytes(statement, c));
                else
                    bytes += std::size_t(sqlite3_column_int64(statement, c));
            }
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
        return rows;
    }

private:
    sqlite3 *db_ = nullptr;
};

std::unique_ptr<ui::HistoryScreen> openOnAll(HistoryShop &s)
{
    auto screen = std::make_unique<ui::HistoryScreen>(s.services, s.toasts);
    screen->resize(1200, 800);
    screen->show();
    screen->setUser(s.admin);
    screen->setPeriod(ui::HistoryPeriod::All);
    HistoryShop::waitFor(
        [&] { return !screen->isLoading() && screen->saleModel()->rowCount() > 0; });
    // Draws the window now: the heading, the filters and the first cards with their sales.
    screen->repaint();
    return screen;
}

void waitForKeys(ui::HistoryScreen &screen)
{
    HistoryShop::waitFor([&] { return screen.saleModel()->keysKnown(); });
}

void BM_HistoryOpenAll(benchmark::State &state)
{
    HistoryShop &s = shop();
    std::vector<double> bareMs;
    std::vector<double> screenMs;
    double rss = 0;
    double anon = 0;
    double file = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        {
            // Open for the bare read alone: its own map of the file is gone when the screen's
            // memory is read.
            BareDatabase bare(s.data.dbFile);
            bare.run("SELECT 1 FROM sales LIMIT 1", {}); // reads the schema before the clock
            clock.start();
            bare.run("SELECT COUNT(*), SUM(total) FROM sales WHERE business_id = ? AND "
                     "is_deleted = FALSE",
                     {s.data.businessId});
            const auto rows = bare.run("SELECT * FROM sales WHERE business_id = ? AND "
                                       "is_deleted = FALSE ORDER BY created_at DESC LIMIT 50",
                                       {s.data.businessId});
            bareMs.push_back(elapsedMs(clock));
            if (rows != kScreenful)
                state.SkipWithError("the shop has too few sales");
        }

        clock.restart();
        auto screen = openOnAll(s);
        const double ms = elapsedMs(clock);
        screenMs.push_back(ms);
        state.SetIterationTime(ms / 1000);
        if (screen->visibleSummary().count != static_cast<std::int64_t>(kSales))
            state.SkipWithError("the heading does not count every sale");
        // The rest of the keys arrive after the first cards; the next opening starts after.
        waitForKeys(*screen);
        if (screen->saleModel()->rowCount() != static_cast<int>(kSales))
            state.SkipWithError("the list does not hold every sale");
        // A scroll to the middle and to the end reads only the pages shown.
        for (int at : {screen->saleList()->verticalScrollBar()->maximum() / 2,
                       screen->saleList()->verticalScrollBar()->maximum()}) {
            screen->saleList()->verticalScrollBar()->setValue(at);
            screen->repaint();
            HistoryShop::waitFor([&] {
                const QModelIndex shown = screen->saleList()->indexAt(QPoint(40, 40));
                return shown.isValid() && screen->saleModel()->saleAt(shown.row()) != nullptr;
            });
            screen->repaint();
        }
        rss = std::max(rss, statusMb("VmRSS"));
        anon = std::max(anon, statusMb("RssAnon"));
        file = std::max(file, statusMb("RssFile"));
        screen.reset();
        QCoreApplication::processEvents();
    }
    report(state, bareMs, screenMs);
    state.counters["rss_mb"] = rss;
    state.counters["rss_anon_mb"] = anon;
    state.counters["rss_file_mb"] = file;
    bench::targetAtMost(state, "ratio", 2.0);
    bench::targetAtMost(state, "rss_mb", 400);
}
BENCHMARK(BM_HistoryOpenAll)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_HistoryKeystrokeAll(benchmark::State &state)
{
    HistoryShop &s = shop();
    BareDatabase bare(s.data.dbFile);
    auto screen = openOnAll(s);
    waitForKeys(*screen);
    // A letter in some names and not others, typed into an empty field.
    const QString typed = QStringLiteral("v");
    const std::string pattern = QStringLiteral("%%1%").arg(typed).toStdString();
    std::vector<double> bareMs;
    std::vector<double> screenMs;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const auto found
            = bare.run("SELECT rowid, total FROM sales WHERE business_id = ? AND is_deleted = "
                       "FALSE AND (items LIKE ? OR id LIKE ?) ORDER BY created_at DESC",
                       {s.data.businessId, pattern, pattern});
        bareMs.push_back(elapsedMs(clock));

        int keys = 0;
        int lists = 0;
        const auto keysSeen
            = QObject::connect(screen.get(), &ui::HistoryScreen::keysLoaded, [&keys] { ++keys; });
        const auto listsSeen
            = QObject::connect(screen.get(), &ui::HistoryScreen::listLoaded, [&lists] { ++lists; });
        if (!screen->searchField()->text().isEmpty()) {
            screen->searchField()->clear();
            HistoryShop::waitFor([&] { return keys > 0; });
        }
        screen->repaint();
        lists = 0;
        clock.restart();
        screen->searchField()->insert(typed);
        HistoryShop::waitFor([&] { return lists > 0; });
        screen->repaint();
        const double ms = elapsedMs(clock);
        screenMs.push_back(ms);
        state.SetIterationTime(ms / 1000);
        if (screen->saleModel()->rowCount() == 0 || found == 0)
            state.SkipWithError("the search found nothing");
        state.counters["found"] = double(screen->saleModel()->rowCount());
        QObject::disconnect(keysSeen);
        QObject::disconnect(listsSeen);
    }
    report(state, bareMs, screenMs);
    bench::targetAtMost(state, "ratio", 3.0);
}
BENCHMARK(BM_HistoryKeystrokeAll)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace
