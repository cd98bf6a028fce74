/*
 * Opens the databases and builds the main window for a start of the application. openDatabases
 * comes first, because createMainWindow and openMainWindow need the service it returns. A preload
 * failure becomes a StartupError carrying the file path and the reason.
 */
#include "host/Startup.h"

#include "common/Paths.h"
#include "storage/DatabaseServiceFactory.h"
#include "storage/DbValue.h"
#include "ui/frame/Frame.h"

#include <QDir>

namespace tilva::host {

namespace {

const QLatin1String kSqlitePrefix("sqlite:");

} // namespace

// The base class is initialised first and reads both strings, so moving them into the members
// afterwards is sound.
StartupError::StartupError(QString path, QString reason)
    : std::runtime_error(
        QStringLiteral("cannot open the database %1: %2").arg(path, reason).toStdString())
    , path_(std::move(path))
    , reason_(std::move(reason))
{}

// With a data folder /d, "sqlite:shop.db" and "shop.db" both give /d/shop.db. An absolute name is
// kept as it is, since QDir::filePath does not prepend the folder to it.
QString databaseFilePath(const QString &connection)
{
    QString name = connection;
    if (name.startsWith(kSqlitePrefix)) {
        name = name.mid(kSqlitePrefix.size());
    }
    const QString dir = QString::fromStdString(common::dataDir().string());
    return QDir::cleanPath(QDir(dir).filePath(name));
}

std::unique_ptr<storage::DatabaseService> openDatabases(const ApplicationContext &context)
{
    auto database = storage::DatabaseServiceFactory::open(common::dataDir());
    for (const QString &connection : context.preload) {
        try {
            database->bridge().load(connection.toStdString());
        } catch (const std::exception &e) {
            throw StartupError(databaseFilePath(connection), QString::fromUtf8(e.what()));
        }
    }
    return database;
}

std::unique_ptr<ui::MainWindow> createMainWindow(const ApplicationContext &context,
                                                 storage::DatabaseService &database)
{
    // A copy, so the fallback icon does not alter the context.
    ui::WindowSettings settings = context.window;
    if (settings.icon.isNull()) {
        settings.icon = ui::applicationIcon();
    }
    auto window = std::make_unique<ui::MainWindow>(settings);
    if (!context.windowLabel.isEmpty()) {
        window->setObjectName(context.windowLabel);
    }
    // The frame around the screens: header, banner, toasts, auth state and guard.
    ui::Frame::install(*window, database);
    return window;
}

std::unique_ptr<ui::MainWindow> openMainWindow(storage::DatabaseService &database,
                                               const ApplicationContext &context,
                                               const QString &route)
{
    auto window = createMainWindow(context, database);
    // Navigating before show() means the window first appears already directed to its route.
    window->navigate(route);
    window->centreOnScreen();
    window->show();
    window->centreOnScreen();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace tilva::host
