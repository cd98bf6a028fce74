/*
 * Brings the application up in two steps: the shop with its databases, then the main window over
 * it. A database that fails to open surfaces as a StartupError carrying the full file path. The
 * window's frame takes the shop by reference, so the shop must be created first and outlive the
 * window. The frame is installed before the first navigation, and the window is placed before it
 * is shown.
 */
#include "host/Startup.h"

#include "host/WindowPlacement.h"
#include "ui/frame/Frame.h"
#include "ui/screens/Screens.h"

#include <QDir>

namespace tilva::host {

namespace {

const QLatin1String kSqlitePrefix("sqlite:");

} // namespace

// The base class is built before the members, so the message is formatted while path and reason
// still hold their text; only then are they moved.
StartupError::StartupError(QString path, QString reason)
    : std::runtime_error(
        QStringLiteral("cannot open the database %1: %2").arg(path, reason).toStdString())
    , path_(std::move(path))
    , reason_(std::move(reason))
{}

QString databaseFilePath(const QString &connection, const std::filesystem::path &dataDir)
{
    QString name = connection;
    // With the data folder /data, "sqlite:tilva.db" and plain "tilva.db" both give /data/tilva.db.
    // An absolute name is kept as it is, since QDir::filePath does not prefix it.
    if (name.startsWith(kSqlitePrefix)) {
        name = name.mid(kSqlitePrefix.size());
    }
    const QString dir = QString::fromStdString(dataDir.string());
    return QDir::cleanPath(QDir(dir).filePath(name));
}

std::unique_ptr<app::Shop> openShop(const ApplicationContext &context,
                                    const app::Workspace &workspace)
{
    std::vector<std::string> preload;
    for (const QString &connection : context.preload) {
        preload.push_back(connection.toStdString());
    }
    try {
        return std::make_unique<app::Shop>(workspace, preload);
    } catch (const app::ShopOpenError &e) {
        // Only this exception type is translated; anything else thrown while opening reaches the
        // caller unchanged.
        throw StartupError(
            databaseFilePath(QString::fromStdString(e.connection()), workspace.dataDir),
            QString::fromStdString(e.reason()));
    }
}

std::unique_ptr<ui::MainWindow> createMainWindow(const ApplicationContext &context, app::Shop &shop)
{
    ui::WindowSettings settings = context.window;
    if (settings.icon.isNull()) {
        settings.icon = ui::applicationIcon();
    }
    auto window = std::make_unique<ui::MainWindow>(settings);
    if (!context.windowLabel.isEmpty()) {
        window->setObjectName(context.windowLabel);
    }
    // The frame around the screens: header, banner, toasts, auth state and guard.
    ui::Frame::install(*window, shop, ui::applicationScreens());
    return window;
}

std::unique_ptr<ui::MainWindow> openMainWindow(app::Shop &shop, const ApplicationContext &context,
                                               const QString &route)
{
    auto window = createMainWindow(context, shop);
    window->navigate(route);
    // Where it was last time; the first time inside the screen's free area.
    const bool restored = window->restorePlacement(readPlacement(shop.workspace().dataDir));
    if (!restored) {
        window->fitToScreen();
    }
    window->show();
    if (!restored) {
        // Again, with the frame the window system has now drawn around it.
        window->fitToScreen();
    }
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace tilva::host
