#pragma once

#include "domain/Cashier.h"
#include "ui/frame/ToastReducer.h"

#include <QMetaObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tilva::ui {
class AppServices;
class Frame;
class MainWindow;
} // namespace tilva::ui

namespace tilva::testing {

// A fresh data folder for one test: TILVA_DATA_DIR points at it, so the services made after it
// open its own tilva.db.
class DataFolder
{
public:
    DataFolder();
    ~DataFolder();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// The real window with its frame, over the current data folder, shown offscreen.
struct Window
{
    Window();
    ~Window();
    std::unique_ptr<ui::AppServices> services;
    std::unique_ptr<ui::MainWindow> window;
    ui::Frame *frame = nullptr;

    void open(const QString &route);
    QString route() const;
    // True once the auth check of the current build has ended.
    bool authReady() const;
};

// An account made through the repository, as the cashiers screen or a registration would.
// Made before the window, whose auth check starts as soon as it is built.
domain::Cashier createAccount(const std::string &username, const std::string &password, bool admin,
                              const std::string &businessId = "bus_1700000000000");
// The session record a login leaves, for `user`, stamped now.
void storeSession(const domain::Cashier &user);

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
