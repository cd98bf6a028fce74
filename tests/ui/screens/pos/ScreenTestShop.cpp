/*
 * Sets up the shop that screen tests run on and gives them ways to write and read its data without
 * going through a screen. The constructor points a workspace at temporary folders, starts the
 * services on it and begins to record toasts. A login has to succeed before the user is read or
 * sellOnTwoTills is called. User names, product ids and movement ids draw on one counter, so a
 * number is not used twice within a shop.
 */
#include "ScreenTestShop.h"
#include "storage/DatabaseService.h"

#include "app/Shop.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/StockMovement.h"
#include "domain/StockMovementRepository.h"
#include "ui/frame/Background.h"

#include <QDir>
#include <QFile>

namespace tilva::ui::test {

ScreenTestShop::ScreenTestShop()
{
    app::Workspace workspace = data_.workspace();
    // The folder's name has accents, so it is turned into the bytes that the file system uses.
    workspace.downloadDir = QFile::encodeName(downloadDir()).toStdString();
    QDir().mkpath(downloadDir());
    services_ = std::make_unique<app::Shop>(workspace);
    // The slot goes through the whole current list at each change. A toast that stays on show over
    // several changes is therefore met again, and the set of ids keeps it from being recorded
    // twice.
    QObject::connect(&toasts_, &ToastService::toastsChanged, &toasts_, [this] {
        for (const Toast &t : toasts_.toasts()) {
            if (seen_.insert(t.id).second)
                shown_.push_back(t);
        }
    });
}

ScreenTestShop::~ScreenTestShop()
{
    // Work still running on the pool calls into the shop and may write to the download folder
    // until it is done; only then does the shop go, and the data folder after it.
    Background::pool()->waitForDone();
    services_.reset();
}

// Renames the table, so that statements which use its old name fail while its rows are kept.
void ScreenTestShop::loseTable(const std::string &table)
{
    services_->database().ready().execute("ALTER TABLE " + table + " RENAME TO " + table
                                          + "_perdue");
}

bool ScreenTestShop::blockDownloads() const
{
    QFile blocker(downloadDir());
    // The order matters: a file can take the path only once the folder is gone, and the open is
    // skipped when the removal failed.
    return QDir(downloadDir()).removeRecursively() && blocker.open(QIODevice::WriteOnly);
}

bool ScreenTestShop::logIn(const std::string &role, bool canManageProducts)
{
    domain::Permissions permissions
        = role == domain::kRoleAdmin ? domain::Permissions::all() : domain::Permissions::none();
    // An administrator keeps this right even when the parameter is left at its default of false.
    permissions.canManageProducts = canManageProducts || role == domain::kRoleAdmin;
    return logInWith(role, permissions);
}

// A second call in the same shop creates another account and makes it the current user, which is
// how a test changes users.
bool ScreenTestShop::logInWith(const std::string &role, const domain::Permissions &permissions)
{
    domain::Cashier data;
    data.username = role + "-" + std::to_string(++counter_);
    data.email = nullptr;
    data.role = role;
    data.businessId = std::string(kBusiness);
    data.permissions = permissions;
    const domain::Cashier created = services_->cashierRepository()->create(data, "secret1");
    user_ = services_->cashierRepository()->findById(created.id);
    return user_.has_value();
}

domain::Product ScreenTestShop::addProduct(const std::string &name, double price, double stock,
                                           const std::string &category, double cost,
                                           const std::string &barcode, const std::string &image)
{
    return services_->productRepository()->save(
        domain::Product({.id = "prod_" + std::to_string(++counter_),
                         .name = name,
                         .price = price,
                         .cost = cost,
                         .stock = stock,
                         .category = category,
                         .barcode = barcode,
                         .image = image,
                         .businessId = std::string(kBusiness)}));
}

// With a stock of 1 and 2 sold elsewhere, the sale here brings the stock to 0 and the movement
// then takes it to -2. Missing amounts count as 0.
void ScreenTestShop::sellOnTwoTills(const domain::Product &product, double elsewhere)
{
    const double stock = product.stock().valueOr(0.0);
    services_->createSaleUseCase()->execute(
        {.items = {{product.id(), product.name(), stock, product.price().valueOr(0.0),
                    Json(stock * product.price().valueOr(0.0))}},
         .paymentMethod = std::string("cash"),
         .cashierId = user().id,
         .businessId = std::string(kBusiness)});
    const common::Instant at = common::now();
    char id[64];
    // The counter is padded to twelve digits, so the ids of several calls differ and keep the same
    // length.
    std::snprintf(id, sizeof id, "mvt_0b8f3c2e-5a71-4d9e-8c44-%012d", ++counter_);
    services_->stockMovementRepository()->upsert(
        domain::StockMovement({.id = id,
                               .businessId = std::string(kBusiness),
                               .productId = product.id(),
                               .delta = -elsewhere,
                               .kind = "sale",
                               .sourceId = std::string("sale_0b8f3c2e-5a71-4d9e-8c44-1234567890ab"),
                               .tillId = std::string("3c9e1f20-7b6a-4c58-9d03-5e4f3a2b1c0d"),
                               .createdAt = at,
                               .updatedAt = at}));
}

std::optional<domain::Product> ScreenTestShop::storedProduct(const std::string &id) const
{
    return services_->productRepository()->findById(id);
}

std::vector<domain::Product> ScreenTestShop::storedProducts() const
{
    return services_->productRepository()->findAll(kBusiness);
}

std::optional<Toast> ScreenTestShop::toast(const QString &title) const
{
    // Walks back from the newest, so the last of several toasts with one title is found; a toast
    // without a title is passed over.
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        if (it->title && QString::fromStdString(*it->title) == title)
            return *it;
    }
    return std::nullopt;
}

QString ScreenTestShop::toastText(const QString &title) const
{
    const std::optional<Toast> found = toast(title);
    return found ? QString::fromStdString(found->description.value_or(std::string()))
                 : QStringLiteral("(no toast)");
}

QStringList ScreenTestShop::toastTitles() const
{
    QStringList titles;
    // A missing title becomes an empty string, so the places in this list match those in
    // shownToasts().
    for (const Toast &t : shown_)
        titles << QString::fromStdString(t.title.value_or(std::string()));
    return titles;
}

} // namespace tilva::ui::test
