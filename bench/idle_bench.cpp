// An idle till: the home screen of a logged-in administrator left alone for a minute, once
// with nothing waiting to be sent and once with changes pending (the header's dot pulsing).
// The counters give the share of one core the whole process used over that minute (user and
// system time of every thread over the wall time), and how many times a second the
// synchronisation button was painted.
#include "generator/DataSetGenerator.h"

#include "accounts/HybridSessionService.h"
#include "accounts/SessionRecord.h"
#include "common/Time.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/LocalStorage.h"
#include "sync/SyncService.h"
#include "ui/frame/Background.h"
#include "ui/frame/Frame.h"
#include "ui/frame/GlobalHeader.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/SyncButton.h"
#include "ui/screens/Screens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>

namespace {

using namespace tilva;

constexpr int kIdleMs = 60'000;

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template<typename Condition>
bool waitFor(Condition condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct PaintCount : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void idleHome(benchmark::State &state, bool pending)
{
    static const bench::DataSet shop = bench::ensureDataSet("idle-home", 200, 2'000);
    bench::BenchShop scope(shop.dataDir);
    const auto admin = storage::CashierRepositoryLocalImpl(scope.database()).findById(shop.adminId);
    if (!admin) {
        state.SkipWithError("the data set has no administrator");
        return;
    }
    const accounts::HybridSessionService sessions(scope.shop().localStorage());
    sessions.saveSession(accounts::SessionRecord::forUser(*admin, common::now()));
    // Everything is later than the start of 1970; nothing is later than now.
    scope.shop().localStorage().set(storage::LocalStorage::Key::SyncMark,
                                    pending ? std::string("1970-01-01T00:00:00.000Z")
                                            : common::toIso(common::now()));

    for (auto _ : state) {
        ui::WindowSettings settings;
        settings.title = QStringLiteral("Tilva");
        auto window = std::make_unique<ui::MainWindow>(settings);
        ui::Frame *frame = ui::Frame::install(*window, scope.shop(), ui::applicationScreens());
        window->navigate(QStringLiteral("/"));
        window->show();
        ui::SyncButton *button = nullptr;
        const bool ready = waitFor(
            [&] {
                button = frame->header() ? frame->header()->syncButton() : nullptr;
                return frame->isSettled() && button && button->isDotShown() == pending;
            },
            20'000);
        if (!ready) {
            state.SkipWithError("the home screen did not settle with the expected dot");
            break;
        }
        // Whatever the opening left to finish is done before the minute starts.
        runFor(2'000);

        PaintCount count;
        button->installEventFilter(&count);
        QElapsedTimer wall;
        const double cpuBefore = processCpuSeconds();
        wall.start();
        runFor(kIdleMs);
        const double cpu = processCpuSeconds() - cpuBefore;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["cpu_percent"] = cpu / seconds * 100;
        state.counters["button_paints_per_s"] = count.paints / seconds;
        state.counters["dot_pulsing"] = button->isPulsing() ? 1 : 0;
        button->removeEventFilter(&count);

        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The window's workers use the shop: they end before it goes.
    ui::Background::pool()->waitForDone();
    sessions.clearSession();
}

void BM_IdleHomeNothingPending(benchmark::State &state)
{
    idleHome(state, false);
}
BENCHMARK(BM_IdleHomeNothingPending)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleHomeChangesPending(benchmark::State &state)
{
    idleHome(state, true);
}
BENCHMARK(BM_IdleHomeChangesPending)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
