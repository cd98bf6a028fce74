#pragma once

#include "../ScreenTestSupport.h"

#include "domain/Cashier.h"
#include "domain/Product.h"
#include "ui/frame/ToastService.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tilva::app {
class Shop;
} // namespace tilva::app

namespace tilva::ui::test {

// A shop for one screen test: a fresh data folder with a real database (closed again at the
// end), a download folder, the window's shared services, a user account as the database holds
// it, and the toasts.
class ScreenTestShop
{
public:
    static constexpr const char *kBusiness = "bus_test";

    ScreenTestShop();
    ~ScreenTestShop();
    ScreenTestShop(const ScreenTestShop &) = delete;
    ScreenTestShop &operator=(const ScreenTestShop &) = delete;

    // Creates the account and reads it back as stored; false when that failed.
    bool logIn(const std::string &role, bool canManageProducts = false);
    bool logInWith(const std::string &role, const domain::Permissions &permissions);
    const domain::Cashier &user() const { return *user_; }

    domain::Product addProduct(const std::string &name, double price, double stock,
                               const std::string &category = "Autre", double cost = 0,
                               const std::string &barcode = "", const std::string &image = "");
    // Sells the product's whole stock here, then stores the sale of `elsewhere` more units
    // that another till made before the two synchronised, as a pull brings it: the stock is
    // left at -elsewhere.
    void sellOnTwoTills(const domain::Product &product, double elsewhere);
    std::optional<domain::Product> storedProduct(const std::string &id) const;
    std::vector<domain::Product> storedProducts() const;

    app::Shop &services() { return *services_; }
    ToastService &toasts() { return toasts_; }
    // The download folder of the shop's workspace, made with the shop.
    QString downloadDir() const { return downloads_.filePath(QStringLiteral("Téléchargements")); }
    // Puts an empty plain file where the download folder was: nothing can be saved there any
    // more, and nothing can be left behind there. False when that could not be done.
    bool blockDownloads() const;
    // Makes one of the shop's tables unreadable, as a damaged database is: every read of it
    // fails until the table is back.
    void loseTable(const std::string &table);

    // Every toast shown since the shop was made (or since forgetToasts), oldest first.
    const std::vector<Toast> &shownToasts() const { return shown_; }
    // The newest shown toast with that title, or none.
    std::optional<Toast> toast(const QString &title) const;
    QString toastText(const QString &title) const;
    QStringList toastTitles() const;
    void forgetToasts() { shown_.clear(); }

private:
    // First in, last out: the database outlives everything here that may still use it.
    tilva::testing::DataFolder data_;
    QTemporaryDir downloads_;
    ToastService toasts_;
    std::unique_ptr<app::Shop> services_;
    std::optional<domain::Cashier> user_;
    std::vector<Toast> shown_;
    std::set<std::string> seen_;
    int counter_ = 0;
};

} // namespace tilva::ui::test
