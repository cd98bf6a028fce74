#pragma once

#include "host/ApplicationContext.h"

#include "app/Shop.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <stdexcept>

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
QString databaseFilePath(const QString &connection, const std::filesystem::path &dataDir);

// The shop of the workspace's data folder, with every database of the preload list opened
// through its bridge, the folder and the files created when missing. Throws StartupError on
// the first failure. The process keeps it until its end, past the window and its workers.
std::unique_ptr<app::Shop> openShop(const ApplicationContext &context,
                                    const app::Workspace &workspace);

// The main window as the context describes it (title, sizes, icon), not yet shown, its
// screens over that shop.
std::unique_ptr<ui::MainWindow> createMainWindow(const ApplicationContext &context,
                                                 app::Shop &shop);

// The normal start, once the shop is open: creates the window at the route where it was last
// time in this data folder (else fitted inside the screen's free area), shown, raised and
// focused.
std::unique_ptr<ui::MainWindow> openMainWindow(app::Shop &shop, const ApplicationContext &context,
                                               const QString &route);

} // namespace tilva::host
