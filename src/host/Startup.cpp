#include "host/Startup.h"

#include "common/Paths.h"
#include "storage/DatabaseBridge.h"
#include "storage/DbValue.h"
#include "ui/frame/Frame.h"
#include "ui/screens/Screens.h"

#include <QDir>

namespace tilva::host {

namespace {

const QLatin1String kSqlitePrefix("sqlite:");

} // namespace

StartupError::StartupError(QString path, QString reason)
    : std::runtime_error(
        QStringLiteral("cannot open the database %1: %2").arg(path, reason).toStdString())
    , path_(std::move(path))
    , reason_(std::move(reason))
{}

QString databaseFilePath(const QString &connection)
{
    QString name = connection;
    if (name.startsWith(kSqlitePrefix)) {
        name = name.mid(kSqlitePrefix.size());
    }
    const QString dir = QString::fromStdString(common::dataDir().string());
    return QDir::cleanPath(QDir(dir).filePath(name));
}

void loadDatabases(const ApplicationContext &context)
{
    for (const QString &connection : context.preload) {
        try {
            storage::DatabaseBridge::instance().load(connection.toStdString());
        } catch (const std::exception &e) {
            throw StartupError(databaseFilePath(connection), QString::fromUtf8(e.what()));
        }
    }
}

std::unique_ptr<ui::MainWindow> createMainWindow(const ApplicationContext &context)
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
    ui::Frame::install(*window);
    return window;
}

DatabasePreload::DatabasePreload(const ApplicationContext &context, const QString &route)
    : thread_([this, &context, route] {
        try {
            loadDatabases(context);
            if (!route.isEmpty())
                ui::prepareScreenData(route);
        } catch (...) {
            error_ = std::current_exception();
        }
    })
{}

// The thread must not outlive what it uses, even when nobody waited for it.
DatabasePreload::~DatabasePreload()
{
    if (thread_.joinable())
        thread_.join();
}

void DatabasePreload::wait()
{
    if (!thread_.joinable())
        return;
    thread_.join();
    if (error_)
        std::rethrow_exception(error_);
}

std::unique_ptr<ui::MainWindow>
openMainWindow(DatabasePreload &databases, const ApplicationContext &context, const QString &route)
{
    databases.wait();
    auto window = createMainWindow(context);
    window->navigate(route);
    window->centreOnScreen();
    window->show();
    window->centreOnScreen();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace tilva::host
