#pragma once

#include "host/ApplicationContext.h"

#include <QString>

#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>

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

// Opens every database of the preload list through the database bridge, creating the data
// folder and the files when missing. Throws StartupError on the first failure.
void loadDatabases(const ApplicationContext &context);

// loadDatabases on a thread of its own from construction, so that the files are opened (or
// created) while the application object, the fonts and the theme are made. wait() throws its
// StartupError.
class DatabasePreload
{
public:
    // With a route, the databases once open, the first auth check and the reads of the screen
    // at that route start on workers too (ui::prepareScreenData).
    explicit DatabasePreload(const ApplicationContext &context, const QString &route = {});
    ~DatabasePreload();
    DatabasePreload(const DatabasePreload &) = delete;
    DatabasePreload &operator=(const DatabasePreload &) = delete;
    void wait();

private:
    std::exception_ptr error_;
    std::thread thread_;
};

// The main window as the context describes it (title, sizes, icon), not yet shown.
std::unique_ptr<ui::MainWindow> createMainWindow(const ApplicationContext &context);

// The normal start: waits for the databases, then creates the window at the route, centred,
// shown, raised and focused. Nothing is created when the databases cannot be loaded.
std::unique_ptr<ui::MainWindow>
openMainWindow(DatabasePreload &databases, const ApplicationContext &context, const QString &route);

} // namespace tilva::host
