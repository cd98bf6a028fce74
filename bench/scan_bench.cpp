// Barcode scans at the point of sale over the 50 000-product shop. Each iteration times 1 000
// scans from the scanner's burst of keys (typed where no text field has the focus, as after
// a click on a card) until the cart line is painted, beside the bare findByBarcode reads of
// the same 1 000 codes. The counters give the medians and their ratio.
#include "app/Shop.h"
#include "generator/DataSetGenerator.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/pos/CartView.h"
#include "ui/screens/pos/PosScreen.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/widgets/CardGridView.h"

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
    auto screen = std::make_unique<ui::PosScreen>(services, toasts);
    screen->resize(1200, 800);
    screen->show();
    screen->setUser(admin);
    waitFor([&] { return screen->catalogueLoads() > 0; });

    // A hundred products in stock, each scanned ten times: the cart keeps a hundred lines.
    std::vector<QString> codes;
    for (const domain::Product &p : screen->productModel()->catalogue()->products()) {
        if (p.stock().valueOr(0.0) >= 20 && p.barcode().hasValue() && !p.barcode()->empty())
            codes.push_back(QString::fromStdString(*p.barcode()));
        if (codes.size() == 100)
            break;
    }
    storage::ProductRepositoryLocalImpl repository(services.database());

    std::vector<double> bare;
    std::vector<double> scanned;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        int found = 0;
        for (int i = 0; i < kScans; ++i) {
            const std::string code = codes[std::size_t(i) % codes.size()].toStdString();
            found += repository.findByBarcode(code, data.businessId).has_value() ? 1 : 0;
        }
        bare.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (found != kScans)
            state.SkipWithError("a code was not found");

        QWidget *grid = screen->productGrid();
        grid->setFocus();
        QCoreApplication::processEvents();
        int applied = 0;
        const auto connection = QObject::connect(screen.get(), &ui::PosScreen::scanApplied,
                                                 [&applied] { ++applied; });
        clock.restart();
        for (int i = 0; i < kScans; ++i) {
            sendBurst(grid, codes[std::size_t(i) % codes.size()]);
            waitFor([&] { return applied > i; });
            screen->cartView()->viewport()->repaint();
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        scanned.push_back(ms);
        state.SetIterationTime(ms / 1000);
        if (screen->cart().lineCount() != int(codes.size()))
            state.SkipWithError("the cart does not hold the scanned products");
        // The next iteration starts from an empty cart again.
        screen = std::make_unique<ui::PosScreen>(services, toasts);
        screen->resize(1200, 800);
        screen->show();
        screen->setUser(admin);
        waitFor([&] { return screen->catalogueLoads() > 0; });
    }
    state.counters["bare_ms"] = medianOf(bare);
    state.counters["screen_ms"] = medianOf(scanned);
    state.counters["ratio"] = medianOf(bare) > 0 ? medianOf(scanned) / medianOf(bare) : 0;
}
BENCHMARK(BM_PosScan)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
