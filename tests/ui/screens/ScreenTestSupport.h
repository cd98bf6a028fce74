#pragma once

#include "app/Workspace.h"
#include "domain/Cashier.h"
#include "storage/LocalStorage.h"
#include "ui/frame/ToastReducer.h"

#include <QMetaObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tilva::app {
class Shop;
}

namespace tilva::ui {
class Frame;
class MainWindow;
} // namespace tilva::ui

namespace tilva::testing {

// A fresh data folder for one test, handed to what works in it. Work still running on the
// pool from an earlier test ends before it is made, and the work of this test before it goes.
class DataFolder
{
public:
    DataFolder();
    ~DataFolder();
    DataFolder(const DataFolder &) = delete;
    DataFolder &operator=(const DataFolder &) = delete;
    QString path() const { return dir_.path(); }

    // The remote service that the shops made over workspace() talk to.
    void setApiUrl(std::string url) { apiUrl_ = std::move(url); }
    // The workspace of this folder, its download folder inside it.
    app::Workspace workspace() const;
    // The local store of this folder.
    storage::LocalStorage localStorage() const;

    // An account made through the repository, as the cashiers screen or a registration would.
    // Made before the window, whose auth check starts as soon as it is built.
    domain::Cashier createAccount(const std::string &username, const std::string &password,
                                  bool admin,
                                  const std::string &businessId = "bus_1700000000000") const;
    // The session record a login leaves, for `user`, stamped now.
    void storeSession(const domain::Cashier &user) const;

private:
    QTemporaryDir dir_;
    std::string apiUrl_ = app::Workspace().apiUrl;
};

// The real window with its frame, over a shop of the workspace, shown offscreen. It ends in
// the order the program's host keeps: the window, then the work on the pool, then the shop.
struct Window
{
    explicit Window(const DataFolder &folder);
    explicit Window(const app::Workspace &workspace);
    ~Window();
    std::unique_ptr<app::Shop> services;
    std::unique_ptr<ui::MainWindow> window;
    ui::Frame *frame = nullptr;

    void open(const QString &route);
    QString route() const;
    // True once the auth check of the current build has ended.
    bool authReady() const;
};

// Every toast shown while it lives, in order, as the shared service listed them.
class ToastLog
{
public:
    ToastLog();
    ~ToastLog();
    ToastLog(const ToastLog &) = delete;
    ToastLog &operator=(const ToastLog &) = delete;

    struct Entry
    {
        QString title;
        QString description;
        ui::ToastVariant variant;
    };
    const std::vector<Entry> &entries() const { return entries_; }
    // The first toast with that title; none when not shown.
    std::optional<Entry> find(const QString &title) const;
    bool has(const QString &title) const { return find(title).has_value(); }

private:
    std::vector<Entry> entries_;
    std::set<std::string> seen_;
    QMetaObject::Connection connection_;
};

} // namespace tilva::testing
