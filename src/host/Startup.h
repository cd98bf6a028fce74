#pragma once

#include "host/ApplicationContext.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace tilva::storage {
class DatabaseService;
}

namespace tilva::host {

// A database of the preload list could not be opened or created.
class StartupError : public std::runtime_error
{
public:
    StartupError(QString path, QString reason);

    // The database file the host tried to open, and why it failed.
    const QString &path() const { return path_; }
    const QString &reason() const { return reason_; }

private:
    QString path_;
    QString reason_;
};

// The file that a "sqlite:NAME" connection text names inside the data folder.
QString databaseFilePath(const QString &connection);

// The database service of the data folder, with every database of the preload list opened
// through its bridge, the folder and the files created when missing. Throws StartupError on
// the first failure. The process keeps it open until its end, past every window.
std::unique_ptr<storage::DatabaseService> openDatabases(const ApplicationContext &context);

// The main window as the context describes it (title, sizes, icon), not yet shown, its
// screens over that database.
std::unique_ptr<ui::MainWindow> createMainWindow(const ApplicationContext &context,
                                                 storage::DatabaseService &database);

// The normal start, once the databases are open: creates the window at the route, centred,
// shown, raised and focused.
std::unique_ptr<ui::MainWindow> openMainWindow(storage::DatabaseService &database,
                                               const ApplicationContext &context,
                                               const QString &route);

} // namespace tilva::host
