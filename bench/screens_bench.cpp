// The point of sale over a shop of 10 000, 50 000 or 200 000 products. Each iteration times the
// screen beside bare work of the same size, in the same run. Opening: the screen until its
// first cards are painted, beside reading the products through the repository. One keystroke:
// a key press in the screen's search field until its grid has painted the frame with the cards
// found, beside the same key in a minimal Qt window of our own (bench/yardstick) that searches
// the same names and categories, lower-cased once, and paints a plain list of the names found
// in a window of the same size. The counters give the medians and their ratio.
#include "app/Shop.h"
#include "generator/DataSetGenerator.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "targets/Target.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/pos/PosScreen.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/widgets/CardGridView.h"
#include "yardstick/BareListWindow.h"
#include "yardstick/PaintWatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tilva;

constexpr std::size_t kSales = 20'000;

// The shop of that many products, the window's services and its administrator, for the length
// of one benchmark.
struct PosShop
{
    explicit PosShop(std::size_t products)
        : data(bench::ensureDataSet(products == 50'000 ? "screens"
                                                       : "screens-" + std::to_string(products),
                                    products, kSales))
        , dir(data.dataDir)
    {
        if (!admin)
            throw std::runtime_error("the data set has no administrator");
    }

    bench::DataSet data;
    bench::BenchShop dir;
    ui::ToastService toasts;
    app::Shop &services = dir.shop();
    std::optional<domain::Cashier> admin = services.cashierRepository()->findById(data.adminId);

    template<typename Condition>
    static void waitFor(Condition condition)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > 120'000)
                throw std::runtime_error("the screen did not answer");
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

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

std::unique_ptr<ui::PosScreen> openScreen(PosShop &s)
{
    auto screen = std::make_unique<ui::PosScreen>(s.services, s.toasts);
    screen->resize(1200, 800);
    screen->show();
    screen->setUser(s.admin);
    PosShop::waitFor([&] { return screen->catalogueLoads() > 0; });
    // Draws the window now: the heading, the cart and the first cards of the grid.
    screen->repaint();
    return screen;
}

void BM_PosOpen(benchmark::State &state)
{
    PosShop s(std::size_t(state.range(0)));
    storage::ProductRepositoryLocalImpl repository(s.services.database());
    std::vector<double> bare;
    std::vector<double> screen;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto products = repository.findAll(s.data.businessId);
        bare.push_back(elapsedMs(clock));
        if (products.size() != std::size_t(state.range(0)))
            state.SkipWithError("the shop has not the products asked for");
        benchmark::DoNotOptimize(products);

        clock.restart();
        auto opened = openScreen(s);
        const double ms = elapsedMs(clock);
        screen.push_back(ms);
        state.SetIterationTime(ms / 1000);
        opened.reset();
        QCoreApplication::processEvents();
    }
    report(state, bare, screen);
    // Ordering by name costs a lookup per row on both sides; the largest shop keeps closer.
    bench::targetAtMost(state, "ratio", state.range(0) >= 200'000 ? 1.5 : 2.0);
}
BENCHMARK(BM_PosOpen)
    ->Arg(50'000)
    ->Arg(200'000)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// One key typed into an empty search field, from the key press until the list under it has
// painted the frame that shows what was found.
double keyToPaintedMs(QLineEdit *field, QWidget *list, const QString &typed)
{
    bench::PaintWatch watch(list);
    if (!field->text().isEmpty()) {
        field->clear();
        PosShop::waitFor([&] { return watch.paints() > 0; });
    }
    // Whatever else is waiting (the field's own frame, timers) is done before the clock starts.
    QCoreApplication::processEvents();
    const int before = watch.paints();
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, typed);
    QApplication::sendEvent(field, &press);
    PosShop::waitFor([&] { return watch.paints() > before; });
    const double ms = elapsedMs(clock);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_E, Qt::NoModifier, typed);
    QApplication::sendEvent(field, &release);
    return ms;
}

void BM_PosKeystroke(benchmark::State &state)
{
    PosShop s(std::size_t(state.range(0)));
    auto opened = openScreen(s);
    const ui::CataloguePtr catalogue = opened->productModel()->catalogue();
    // The same names and categories as the screen's, in a window of its own of the same size.
    std::vector<QString> names;
    std::vector<QString> categories;
    names.reserve(catalogue->products().size());
    categories.reserve(catalogue->products().size());
    for (const domain::Product &p : catalogue->products()) {
        names.push_back(QString::fromStdString(p.name()));
        categories.push_back(p.category().hasValue() ? QString::fromStdString(*p.category())
                                                     : QString());
    }
    bench::BareListWindow window(std::move(names), std::move(categories));
    window.show();
    // A letter most names hold: the most cards to keep and lay out again.
    const QString typed = QStringLiteral("e");
    std::vector<double> bare;
    std::vector<double> screen;
    for (auto _ : state) {
        bare.push_back(keyToPaintedMs(window.searchField(), window.foundList()->viewport(), typed));
        const double ms
            = keyToPaintedMs(opened->searchField(), opened->productGrid()->viewport(), typed);
        screen.push_back(ms);
        state.SetIterationTime(ms / 1000);
        if (opened->productModel()->rowCount() == 0
            || opened->productModel()->rowCount() != window.foundCount())
            state.SkipWithError("the screen and the bare window found different products");
    }
    report(state, bare, screen);
    bench::targetAtMost(state, "ratio", 1.5);
}
BENCHMARK(BM_PosKeystroke)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Arg(200'000)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

} // namespace
