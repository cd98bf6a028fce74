/*
 * Gives screen tests a private data folder, a real window with its frame, stored accounts and
 * sessions, and a record of toasts. The order of use matters: the folder first, since it sets the
 * directory that later services open, then the accounts and session, then the window. Background
 * work shares one pool across tests, so the folder waits for it at both ends of its life.
 */
#include "ScreenTestSupport.h"

#include "accounts/HybridSessionService.h"
#include "accounts/SessionRecord.h"
#include "common/Paths.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/DatabaseService.h"
#include "ui/frame/AppServices.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/ToastService.h"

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
    qputenv("TILVA_DATA_DIR", QFile::encodeName(dir_.path()));
}

DataFolder::~DataFolder()
{
    // Runs before the member dir_ is destroyed, so the directory is removed only after the work
    // using it has ended.
    finishWork();
}

Window::Window()
    : services(std::make_unique<ui::AppServices>())
{
    ui::WindowSettings settings;
    settings.title = QStringLiteral("Tilva");
    window = std::make_unique<ui::MainWindow>(settings);
    // The frame pointer is borrowed, not owned by this struct, and must not be used once the
    // window is gone.
    frame = ui::Frame::install(*window, *services);
}

Window::~Window()
{
    // The window is destroyed here by hand, ahead of the services that its frame was given by
    // reference.
    window.reset();
    // Screens deleted later still hold their part of the frame until now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

domain::Cashier createAccount(const std::string &username, const std::string &password, bool admin,
                              const std::string &businessId)
{
    domain::Cashier data;
    data.username = username;
    data.email = username + "@boutique.ci";
    data.role = std::string(admin ? domain::kRoleAdmin : domain::kRoleCashier);
    data.businessId = businessId;
    data.permissions = admin ? domain::Permissions::all() : domain::Permissions::none();
    // A database object of its own, closed on return, so accounts can be made with or without a
    // window open.
    storage::DatabaseService database(common::dataDir());
    return storage::CashierRepositoryLocalImpl(database).create(data, password);
}

void storeSession(const domain::Cashier &user)
{
    accounts::HybridSessionService::saveSession(
        accounts::SessionRecord::forUser(user, common::now()));
}

ToastLog::ToastLog()
{
    // The signal carries no single toast, so the whole list is read each time and the ids tell
    // what is new: after {1}, a list of {2, 1} adds only 2.
    auto record = [this] {
        for (const ui::Toast &toast : ui::ToastService::shared().toasts()) {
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
    // The lambda holds this object's address and the service outlives it, so a connection left in
    // place would call into a destroyed log.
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
