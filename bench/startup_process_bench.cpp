// `tilva ROUTE`, a normal start, from the moment the process is started to its first settled
// frame (linking, the application object, the theme, the database, the frame, the screen settled
// with its data and painted), and to its exit. Beside it runs a bare Qt Widgets program that
// shows an empty 1200 x 800 window; the runs alternate so that both see the same machine. Both
// programs note the moment of their first painted frame in the file that TILVA_PAINTED_MARK
// names, then end. The counters give the medians and the median ratios of the pairs: `ratio` to
// the first settled frame, `exit_ratio` to the end of the process. The offscreen rows draw in
// memory; the X11 rows run both under an X server of their own (Xvfb), nearer to a desktop,
// where both pay for talking to the window system. TILVA_BENCH_TILVA may name another build of
// the program to time instead of this one (an older build, to compare).
#include "generator/DataSetGenerator.h"

#include "accounts/HybridSessionService.h"
#include "accounts/SessionRecord.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "targets/Target.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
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
    const QString other = qEnvironmentVariable("TILVA_BENCH_TILVA");
    return other.isEmpty() ? QStringLiteral(TILVA_BINARY_DIR "/src/host/tilva") : other;
}

QString bareProgram()
{
    return QStringLiteral(TILVA_BINARY_DIR "/bench/tilva_bare_window");
}

std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// An X server for the runs, on the first free display from :90; stopped with the object.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            throw std::runtime_error("Xvfb is not installed (Debian package xvfb)");
        for (int number = 90; number < 130; ++number) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (QFile::exists(socket)
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            process_.setProgram(server);
            process_.setArguments({QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                                   QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            process_.setStandardOutputFile(QProcess::nullDevice());
            process_.setStandardErrorFile(QProcess::nullDevice());
            process_.start();
            if (!process_.waitForStarted(5000))
                break;
            for (int wait = 0; wait < 100 && process_.state() == QProcess::Running; ++wait) {
                if (QFile::exists(socket)) {
                    display_ = QStringLiteral(":%1").arg(number);
                    return;
                }
                QThread::msleep(50);
            }
            stop();
        }
        throw std::runtime_error("Xvfb did not start");
    }
    ~VirtualDisplay() { stop(); }
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    QString name() const { return display_; }

private:
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QProcess process_;
    QString display_;
};

// Where the programs draw: offscreen, or on an X display.
struct Platform
{
    QString display; // empty: offscreen
};

struct Timing
{
    double paintedMs; // from the start to the first settled frame
    double exitMs;    // from the start to the end of the process
};

// One run, or nothing when it failed (the reason in error).
std::optional<Timing> timeProcess(const Platform &platform, const QString &program,
                                  const QStringList &args, const QString &dataDir, QString &error)
{
    QTemporaryDir markDir;
    const QString markFile = markDir.filePath(QStringLiteral("painted"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (platform.display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), platform.display);
    }
    env.insert(QStringLiteral("TILVA_PAINTED_MARK"), markFile);
    if (!dataDir.isEmpty())
        env.insert(QStringLiteral("TILVA_DATA_DIR"), dataDir);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    const std::int64_t start = monotonicNs();
    process.start(program, args);
    if (!process.waitForFinished(kProcessTimeoutMs)) {
        error = program + QStringLiteral(": ") + process.errorString();
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    const double exitMs = double(monotonicNs() - start) / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("%1 exited with %2: %3")
                    .arg(program)
                    .arg(process.exitCode())
                    .arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return std::nullopt;
    }
    QFile mark(markFile);
    bool read = mark.open(QIODevice::ReadOnly);
    const std::int64_t painted = read ? mark.readAll().trimmed().toLongLong(&read) : 0;
    if (!read || painted < start) {
        error = program + QStringLiteral(" left no mark of its first settled frame");
        return std::nullopt;
    }
    return Timing{double(painted - start) / 1e6, exitMs};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The session lands in the local storage of the shop's data folder.
void writeSession(tilva::app::Shop &shop, const tilva::domain::Cashier &admin)
{
    tilva::accounts::HybridSessionService(shop.localStorage())
        .saveSession(tilva::accounts::SessionRecord::forUser(admin, tilva::common::now()));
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
    tilva::bench::BenchShop scope(dir);
    const auto admin
        = tilva::storage::CashierRepositoryLocalImpl(scope.database()).findByUsername("admin");
    if (!admin)
        throw std::runtime_error("the demo shop has no account admin");
    writeSession(scope.shop(), *admin);
    return QString::fromStdString(dir);
}

QString largeShopDir()
{
    const tilva::bench::DataSet data
        = tilva::bench::ensureDataSet("shop-50k-1m", 50'000, 1'000'000);
    tilva::bench::BenchShop scope(data.dataDir);
    const auto admin
        = tilva::storage::CashierRepositoryLocalImpl(scope.database()).findById(data.adminId);
    if (!admin)
        throw std::runtime_error("the data set has no administrator");
    writeSession(scope.shop(), *admin);
    return QString::fromStdString(data.dataDir);
}

// An empty dataDir gives every run a fresh empty data folder.
void compareWithBare(benchmark::State &state, const QString &dataDir, const QString &route,
                     const Platform &platform = {})
{
    QTemporaryDir scratch;
    const QStringList args{route};
    QString error;
    // One warm-up pair, so that both programs start from the page cache.
    if (!timeProcess(platform, tilvaProgram(), args, dataDir.isEmpty() ? scratch.path() : dataDir,
                     error)
        || !timeProcess(platform, bareProgram(), {}, {}, error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    std::vector<double> tilvaMs, bareMs, ratios, tilvaExitMs, bareExitMs, exitRatios;
    for (auto _ : state) {
        QTemporaryDir fresh;
        const QString dir = dataDir.isEmpty() ? fresh.path() : dataDir;
        const auto a = timeProcess(platform, tilvaProgram(), args, dir, error);
        const auto b = a ? timeProcess(platform, bareProgram(), {}, {}, error) : std::nullopt;
        if (!a || !b) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.SetIterationTime(a->paintedMs / 1000.0);
        tilvaMs.push_back(a->paintedMs);
        bareMs.push_back(b->paintedMs);
        ratios.push_back(a->paintedMs / b->paintedMs);
        tilvaExitMs.push_back(a->exitMs);
        bareExitMs.push_back(b->exitMs);
        exitRatios.push_back(a->exitMs / b->exitMs);
    }
    state.counters["tilva_ms"] = median(tilvaMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["ratio"] = median(ratios);
    state.counters["tilva_exit_ms"] = median(tilvaExitMs);
    state.counters["bare_exit_ms"] = median(bareExitMs);
    state.counters["exit_ratio"] = median(exitRatios);
}

// One row of the comparison: its name, the shop (none: a fresh empty folder for each run), the
// route, and whether both programs run under an X server.
struct Row
{
    const char *name;
    QString (*shop)();
    const char *route;
    bool x11;
};

void runRow(benchmark::State &state, const Row &row)
{
    try {
        std::optional<VirtualDisplay> display;
        if (row.x11)
            display.emplace();
        compareWithBare(state, row.shop ? row.shop() : QString(), QString::fromLatin1(row.route),
                        Platform{display ? display->name() : QString()});
        // Under an X server the window system's own work weighs on the application's side.
        tilva::bench::targetAtMost(state, "ratio", row.x11 ? 2.0 : 1.5);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

[[maybe_unused]] const bool kRegistered = [] {
    static const Row rows[] = {
        {"BM_ProcessStartupHomeDemoShop", &demoShopDir, "/", false},
        {"BM_ProcessStartupHomeLargeShop", &largeShopDir, "/", false},
        {"BM_ProcessStartupHomeDemoShopX11", &demoShopDir, "/", true},
        {"BM_ProcessStartupHomeLargeShopX11", &largeShopDir, "/", true},
        {"BM_ProcessStartupLoginEmptyFolder", nullptr, "/login", false},
    };
    for (const Row &row : rows) {
        benchmark::RegisterBenchmark(row.name,
                                     [&row](benchmark::State &state) { runRow(state, row); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(kRuns);
    }
    return true;
}();

} // namespace
