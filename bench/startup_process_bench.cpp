// The whole process, from its start to its exit, of `tilva --screenshot FILE --route R`: linking,
// the application object, the theme, the database, the frame, the first screen settled, painted
// and saved. Beside it runs a bare Qt Widgets program that shows an empty 1200 x 800 window and
// saves its picture; the runs alternate so that both see the same machine, and the counters give
// the medians and the median ratio of the pairs.
#include "generator/DataSetGenerator.h"

#include "accounts/HybridSessionService.h"
#include "accounts/SessionRecord.h"
#include "storage/CashierRepositoryLocalImpl.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 9;
constexpr int kProcessTimeoutMs = 60000;

QString tilvaProgram()
{
    return QStringLiteral(TILVA_BINARY_DIR "/src/host/tilva");
}

QString bareProgram()
{
    return QStringLiteral(TILVA_BINARY_DIR "/bench/tilva_bare_window");
}

// Wall milliseconds of one run, or nothing when it failed (the reason in error).
std::optional<double> timeProcess(const QString &program, const QStringList &args,
                                  const QString &dataDir, QString &error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!dataDir.isEmpty())
        env.insert(QStringLiteral("TILVA_DATA_DIR"), dataDir);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    if (!process.waitForFinished(kProcessTimeoutMs)) {
        error = program + QStringLiteral(": ") + process.errorString();
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("%1 exited with %2: %3")
                    .arg(program)
                    .arg(process.exitCode())
                    .arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return std::nullopt;
    }
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Called inside a ScopedDataDir of the shop: the session lands in its local storage.
void writeSession(const tilva::domain::Cashier &admin)
{
    tilva::accounts::HybridSessionService::saveSession(
        tilva::accounts::SessionRecord::forUser(admin, tilva::common::now()));
}

// Data folders with a logged-in administrator, made once and kept under bench-data.
QString demoShopDir()
{
    const std::filesystem::path dir
        = std::filesystem::path(TILVA_BINARY_DIR) / "bench-data" / "demo-shop";
    if (!std::filesystem::exists(dir / "tilva.db")) {
        std::filesystem::remove_all(dir);
        QProcess maker;
        maker.setStandardOutputFile(QProcess::nullDevice());
        maker.start(tilvaProgram(), {QStringLiteral("--demo-shop"), QString::fromStdString(dir)});
        if (!maker.waitForFinished(kProcessTimeoutMs) || maker.exitCode() != 0)
            throw std::runtime_error("tilva --demo-shop failed");
    }
    tilva::bench::ScopedDataDir scope(dir);
    const auto admin = tilva::storage::CashierRepositoryLocalImpl().findByUsername("admin");
    if (!admin)
        throw std::runtime_error("the demo shop has no account admin");
    writeSession(*admin);
    return QString::fromStdString(dir);
}

QString largeShopDir()
{
    const tilva::bench::DataSet data
        = tilva::bench::ensureDataSet("shop-50k-1m", 50'000, 1'000'000);
    tilva::bench::ScopedDataDir scope(data.dataDir);
    const auto admin = tilva::storage::CashierRepositoryLocalImpl().findById(data.adminId);
    if (!admin)
        throw std::runtime_error("the data set has no administrator");
    writeSession(*admin);
    return QString::fromStdString(data.dataDir);
}

// An empty dataDir gives every run a fresh empty data folder.
void compareWithBare(benchmark::State &state, const QString &dataDir, const QString &route)
{
    QTemporaryDir pictures;
    const QString shot = pictures.filePath(QStringLiteral("tilva.png"));
    const QString bareShot = pictures.filePath(QStringLiteral("bare.png"));
    const QStringList args{QStringLiteral("--screenshot"), shot, QStringLiteral("--route"), route};
    QString error;
    // One warm-up pair, so that both programs start from the page cache.
    if (!timeProcess(tilvaProgram(), args, dataDir.isEmpty() ? pictures.path() : dataDir, error)
        || !timeProcess(bareProgram(), {bareShot}, {}, error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    std::vector<double> tilvaMs, bareMs, ratios;
    for (auto _ : state) {
        QTemporaryDir fresh;
        const QString dir = dataDir.isEmpty() ? fresh.path() : dataDir;
        const auto a = timeProcess(tilvaProgram(), args, dir, error);
        const auto b = a ? timeProcess(bareProgram(), {bareShot}, {}, error) : std::nullopt;
        if (!a || !b) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.SetIterationTime(*a / 1000.0);
        tilvaMs.push_back(*a);
        bareMs.push_back(*b);
        ratios.push_back(*a / *b);
    }
    state.counters["tilva_ms"] = median(tilvaMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["ratio"] = median(ratios);
}

void BM_ProcessStartupHomeDemoShop(benchmark::State &state)
{
    try {
        compareWithBare(state, demoShopDir(), QStringLiteral("/"));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_ProcessStartupHomeDemoShop)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRuns);

void BM_ProcessStartupHomeLargeShop(benchmark::State &state)
{
    try {
        compareWithBare(state, largeShopDir(), QStringLiteral("/"));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_ProcessStartupHomeLargeShop)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRuns);

void BM_ProcessStartupLoginEmptyFolder(benchmark::State &state)
{
    compareWithBare(state, QString(), QStringLiteral("/login"));
}
BENCHMARK(BM_ProcessStartupLoginEmptyFolder)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRuns);

} // namespace
