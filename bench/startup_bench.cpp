// From nothing to a usable window: the main window with its frame, the auth check and the
// first screen loaded. "login" starts on an empty data folder with nobody logged in; "home"
// starts with a logged-in administrator over a shop with a long sales history, so the time
// includes reading the session, confirming its account and computing the figures of the day
// and the week.
#include "generator/DataSetGenerator.h"

#include "accounts/HybridSessionService.h"
#include "accounts/SessionRecord.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "ui/frame/Background.h"
#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"
#include "ui/screens/Screens.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

using tilva::bench::DataSet;

// Builds the window at `route` over the database and runs the event loop until its frame has
// settled.
bool openAndSettle(const QString &route, tilva::app::Shop &shop)
{
    tilva::ui::WindowSettings settings;
    settings.title = QStringLiteral("Tilva");
    auto window = std::make_unique<tilva::ui::MainWindow>(settings);
    tilva::ui::Frame *frame
        = tilva::ui::Frame::install(*window, shop, tilva::ui::applicationScreens());
    window->navigate(route);
    window->show();
    if (!frame->isSettled()) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(frame, &tilva::ui::Frame::settleChanged, &loop, [&] {
            if (frame->isSettled())
                loop.quit();
        });
        QObject::connect(window.get(), &tilva::ui::MainWindow::screenLoaded, &loop, [&] {
            if (frame->isSettled())
                loop.quit();
        });
        timeout.start(10000);
        loop.exec();
    }
    const bool settled = frame->isSettled();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return settled;
}

void BM_StartupToLogin(benchmark::State &state)
{
    QTemporaryDir dir;
    tilva::bench::BenchShop scope(dir.path().toStdString());
    for (auto _ : state) {
        if (!openAndSettle(QStringLiteral("/login"), scope.shop()))
            state.SkipWithError("the login screen did not settle");
    }
    // The windows' workers use the shop: they end before it goes.
    tilva::ui::Background::pool()->waitForDone();
}
BENCHMARK(BM_StartupToLogin)->Unit(benchmark::kMillisecond);

void BM_StartupToHome(benchmark::State &state)
{
    const DataSet &data = []() -> const DataSet & {
        static const DataSet shop = tilva::bench::ensureDataSet("frame-home", 2'000, 300'000);
        return shop;
    }();
    tilva::bench::BenchShop scope(data.dataDir);
    const auto admin
        = tilva::storage::CashierRepositoryLocalImpl(scope.database()).findById(data.adminId);
    if (!admin) {
        state.SkipWithError("the data set has no administrator");
        return;
    }
    const tilva::accounts::HybridSessionService sessions(scope.shop().localStorage());
    sessions.saveSession(tilva::accounts::SessionRecord::forUser(*admin, tilva::common::now()));
    for (auto _ : state) {
        if (!openAndSettle(QStringLiteral("/"), scope.shop()))
            state.SkipWithError("the home screen did not settle");
    }
    tilva::ui::Background::pool()->waitForDone();
    sessions.clearSession();
    state.counters["sales"] = double(data.sales);
}
BENCHMARK(BM_StartupToHome)->Unit(benchmark::kMillisecond);

} // namespace
