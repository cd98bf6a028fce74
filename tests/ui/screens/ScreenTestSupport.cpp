/*
 * Gives screen tests a data folder, the real window over a shop on that folder, and a log of the
 * toasts shown. A test first writes its account and session to disk through DataFolder, then
 * builds Window, whose shop opens the same folder. Background jobs share one pool across tests, so
 * both the folder and the window wait for it to empty before they let go of what the jobs use.
 */
#include "ScreenTestSupport.h"

#include "accounts/HybridSessionService.h"
#include "accounts/SessionRecord.h"
#include "app/Shop.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/DatabaseService.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/Screens.h"

#include <QCoreApplication>
#include <QTest>

namespace tilva::testing {

namespace {

void finishWork()
{
    // Work still running from the last test would write into the next test's folder.
    ui::Background::pool()->waitForDone();
}

} // namespace

DataFolder::DataFolder()
{
    finishWork();
}

DataFolder::~DataFolder()
{
    // This body runs before the members are destroyed, so the temporary folder is removed only
    // once the pool is idle.
    finishWork();
}

app::Workspace DataFolder::workspace() const
{
    app::Workspace workspace;
    workspace.dataDir = QFile::encodeName(path()).toStdString();
    workspace.downloadDir = workspace.dataDir / "Téléchargements";
    // Copied at this moment: setApiUrl() has no effect on a workspace already handed out.
    workspace.apiUrl = apiUrl_;
    return workspace;
}

storage::LocalStorage DataFolder::localStorage() const
{
    return storage::LocalStorage::inFolder(workspace().dataDir);
}

Window::Window(const DataFolder &folder)
    : Window(folder.workspace())
{}

Window::Window(const app::Workspace &workspace)
    : services(std::make_unique<app::Shop>(workspace))
{
    ui::WindowSettings settings;
    settings.title = QStringLiteral("Tilva");
    window = std::make_unique<ui::MainWindow>(settings);
    frame = ui::Frame::install(*window, *services, ui::applicationScreens());
}

Window::~Window()
{
    // The shop is a member and is destroyed after this body, so the window, its screens and the
    // pool's jobs must all be finished with it by the end.
    window.reset();
    // Screens deleted later still hold their part of the frame until now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Work the screens started still calls into the shop until it is done.
    finishWork();
}

void Window::open(const QString &route)
{
    window->navigate(route);
    window->show();
}

QString Window::route() const
{
    return window->currentRoute();
}

bool Window::authReady() const
{
    return !frame->auth().isLoading();
}

domain::Cashier DataFolder::createAccount(const std::string &username, const std::string &password,
                                          bool admin, const std::string &businessId) const
{
    domain::Cashier data;
    data.username = username;
    data.email = username + "@boutique.ci";
    data.role = std::string(admin ? domain::kRoleAdmin : domain::kRoleCashier);
    data.businessId = businessId;
    data.permissions = admin ? domain::Permissions::all() : domain::Permissions::none();
    // A database of its own on the same folder, gone again on return; the shop reads the account
    // from disk.
    storage::DatabaseService database(workspace().dataDir);
    return storage::CashierRepositoryLocalImpl(database).create(data, password);
}

void DataFolder::storeSession(const domain::Cashier &user) const
{
    accounts::HybridSessionService(localStorage())
        .saveSession(accounts::SessionRecord::forUser(user, common::now()));
}

ToastLog::ToastLog()
{
    auto record = [this] {
        for (const ui::Toast &toast : ui::ToastService::shared().toasts()) {
            // The signal brings no toast, so the whole list is read each time. With A listed, then
            // A and B, the second pass skips A by its id and adds only B.
            if (!seen_.insert(toast.id).second)
                continue;
            entries_.push_back({QString::fromStdString(toast.title.value_or("")),
                                QString::fromStdString(toast.description.value_or("")),
                                toast.variant});
        }
    };
    // Toasts already listed belong to earlier tests.
    for (const ui::Toast &toast : ui::ToastService::shared().toasts())
        seen_.insert(toast.id);
    connection_
        = QObject::connect(&ui::ToastService::shared(), &ui::ToastService::toastsChanged, record);
}

ToastLog::~ToastLog()
{
    // The connected lambda holds `this` and has no context object to end it, so it must be cut
    // before the log goes.
    QObject::disconnect(connection_);
}

std::optional<ToastLog::Entry> ToastLog::find(const QString &title) const
{
    for (const Entry &entry : entries_) {
        if (entry.title == title)
            return entry;
    }
    return std::nullopt;
}

} // namespace tilva::testing
