// Barcode scans at the point of sale over the 50 000-product shop. Each iteration times 1 000
// scans from the scanner's burst of keys until the frame that shows the changed line has been
// painted, on both sides: the screen, with the keys typed where no text field has the focus (as
// after a click on a card) until its cart has painted the line; beside a minimal Qt window of
// our own (bench/yardstick) that takes the same keys in a field, reads the product through the
// same repository read (findByBarcode, through idx_products_business_barcode on both sides: the
// run stops when the plan does not use it) and adds a line, or a quantity, to a plain list.
// The counters give the medians and their ratio.
#include "app/Shop.h"
#include "generator/DataSetGenerator.h"
#include "storage/DatabaseService.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "targets/Target.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/pos/CartView.h"
#include "ui/screens/pos/PosScreen.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/widgets/CardGridView.h"
#include "yardstick/BareListWindow.h"
#include "yardstick/PaintWatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tilva;

constexpr int kScans = 1000;

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

template<typename Condition>
void waitFor(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 120'000)
            throw std::runtime_error("the screen did not answer");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The keys a scanner sends for one code, then its Enter.
void sendBurst(QWidget *target, const QString &code)
{
    for (const QChar c : code) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier,
                        QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier,
                          QString(c));
        QApplication::sendEvent(target, &release);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &enter);
}

std::unique_ptr<ui::PosScreen> openScreen(app::Shop &services, ui::ToastService &toasts,
                                          const std::optional<domain::Cashier> &admin)
{
    auto screen = std::make_unique<ui::PosScreen>(services, toasts);
    screen->resize(1200, 800);
    screen->show();
    screen->setUser(admin);
    waitFor([&] { return screen->catalogueLoads() > 0; });
    return screen;
}

void BM_PosScan(benchmark::State &state)
{
    const bench::DataSet data = bench::ensureDataSet("screens", 50'000, 20'000);
    bench::BenchShop dir(data.dataDir);
    ui::ToastService toasts;
    app::Shop &services = dir.shop();
    const auto admin = services.cashierRepository()->findById(data.adminId);
    if (!admin) {
        state.SkipWithError("the data set has no administrator");
        return;
    }
    auto screen = openScreen(services, toasts, admin);

    // A hundred products in stock, each scanned ten times: the cart keeps a hundred lines.
    std::vector<QString> codes;
    for (const domain::Product &p : screen->productModel()->catalogue()->products()) {
        if (p.stock().valueOr(0.0) >= 20 && p.barcode().hasValue() && !p.barcode()->empty())
            codes.push_back(QString::fromStdString(*p.barcode()));
        if (codes.size() == 100)
            break;
    }
    // The bare window reads each code through the same repository read as the screen.
    storage::ProductRepositoryLocalImpl repository(services.database());
    std::string plan;
    for (const storage::DbRow &row : services.database().ready().query(
             std::string("EXPLAIN QUERY PLAN ")
                 + storage::ProductRepositoryLocalImpl::kFindByBarcode,
             {codes.front().toStdString(), data.businessId}))
        plan += row["detail"].text();
    if (plan.find("idx_products_business_barcode") == std::string::npos) {
        state.SkipWithError("the barcode read does not use its index");
        return;
    }
    const auto findByCode = [&](const QString &code) -> std::optional<QString> {
        const auto product = repository.findByBarcode(code.toStdString(), data.businessId);
        if (!product)
            return std::nullopt;
        return QString::fromStdString(product->name());
    };

    std::vector<double> bare;
    std::vector<double> scanned;
    for (auto _ : state) {
        // The bare window is gone before the screen's turn, so that the screen's window is the
        // active one, as the scanner expects.
        QElapsedTimer clock;
        {
            bench::BareListWindow window({}, {}, findByCode);
            window.show();
            window.scanField()->setFocus();
            bench::PaintWatch lines(window.lineList()->viewport());
            QCoreApplication::processEvents();
            clock.start();
            for (int i = 0; i < kScans; ++i) {
                const int before = lines.paints();
                sendBurst(window.scanField(), codes[std::size_t(i) % codes.size()]);
                waitFor([&] { return lines.paints() > before; });
            }
            bare.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (window.lineCount() != int(codes.size()))
                state.SkipWithError("the bare window does not hold the scanned products");
        }
        screen->activateWindow();
        QWidget *grid = screen->productGrid();
        grid->setFocus();
        bench::PaintWatch cart(screen->cartView()->viewport());
        QCoreApplication::processEvents();
        int applied = 0;
        int paintsWhenApplied = 0;
        const auto connection = QObject::connect(screen.get(), &ui::PosScreen::scanApplied, [&] {
            ++applied;
            paintsWhenApplied = cart.paints();
        });
        clock.restart();
        for (int i = 0; i < kScans; ++i) {
            sendBurst(grid, codes[std::size_t(i) % codes.size()]);
            waitFor([&] { return applied > i && cart.paints() > paintsWhenApplied; });
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        scanned.push_back(ms);
        state.SetIterationTime(ms / 1000);
        if (screen->cart().lineCount() != int(codes.size()))
            state.SkipWithError("the cart does not hold the scanned products");
        // The next iteration starts from an empty cart again.
        screen = openScreen(services, toasts, admin);
    }
    state.counters["bare_ms"] = medianOf(bare);
    state.counters["screen_ms"] = medianOf(scanned);
    state.counters["ratio"] = medianOf(bare) > 0 ? medianOf(scanned) / medianOf(bare) : 0;
    bench::targetAtMost(state, "ratio", 1.5);
}
BENCHMARK(BM_PosScan)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
