/*
 * Fills a folder with a working demonstration shop: three accounts, a business, 300 products and
 * ninety days of sales. The steps depend on each other: the administrator's id marks the owner of
 * the business, the ids and prices of the created products feed the sales, and the account ids
 * sign them. One business scope string ties accounts, products and sales together. Catalogue and
 * sales draw from one generator with a fixed seed, while passwords come from the system's random
 * source. Products and sales are each written in their own transaction, and the credentials are
 * printed only at the end.
 */
#include "host/Commands.h"

#include "accounts/AuthServiceLocal.h"
#include "app/Shop.h"
#include "common/Format.h"
#include "common/Time.h"
#include "common/Uuid.h"
#include "domain/Business.h"
#include "domain/Cashier.h"
#include "domain/CreateProductUseCase.h"
#include "domain/Identifiers.h"
#include "domain/Permissions.h"
#include "domain/Sale.h"
#include "storage/DatabaseTransactionRunner.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace tilva::host {

namespace {

// A size of an item; the factor multiplies the item's base price, and 1.0 marks the size sold at
// that price.
struct Variant
{
    const char *label;
    double factor;
};

// The price bounds apply to the base price of an item, before the size factor. A drink drawn at
// 500 therefore costs 1300 in the 1,5 L size, above highPrice.
struct Category
{
    const char *name;
    std::vector<const char *> items;
    std::vector<Variant> variants;
    int lowPrice;
    int highPrice;
};

// Twelve shelves of a neighbourhood shop; each item comes in three sizes.
const std::vector<Category> &catalogue()
{
    static const std::vector<Category> categories = {
        {"Boissons",
         {"Coca-Cola", "Fanta Orange", "Sprite", "Eau minérale", "Jus de bissap",
          "Jus de gingembre", "Malta", "Tonic", "Jus de mangue"},
         {{"33 cl", 1.0}, {"50 cl", 1.4}, {"1,5 L", 2.6}},
         250,
         500},
        {"Épicerie",
         {"Huile végétale", "Sucre en poudre", "Sel iodé", "Farine de blé", "Concentré de tomate",
          "Bouillon cube", "Poivre noir", "Vinaigre", "Arachides grillées"},
         {{"250 g", 1.0}, {"500 g", 1.8}, {"1 kg", 3.2}},
         200,
         900},
        {"Produits laitiers",
         {"Lait en poudre", "Lait concentré sucré", "Yaourt nature", "Yaourt à boire fraise",
          "Fromage fondu", "Beurre doux", "Lait UHT entier", "Crème fraîche", "Lait caillé"},
         {{"petit format", 1.0}, {"format moyen", 1.7}, {"grand format", 3.0}},
         300,
         1500},
        {"Boulangerie",
         {"Pain baguette", "Pain de mie", "Croissant", "Pain au chocolat", "Brioche",
          "Biscuits secs", "Gâteau marbré", "Beignets", "Madeleines"},
         {{"à l'unité", 1.0}, {"lot de 3", 2.7}, {"lot de 6", 5.0}},
         150,
         600},
        {"Fruits & Légumes",
         {"Tomates", "Oignons", "Pommes de terre", "Bananes plantain", "Ignames", "Carottes",
          "Piment frais", "Aubergines", "Mangues"},
         {{"1 kg", 1.0}, {"2 kg", 1.9}, {"5 kg", 4.5}},
         300,
         1000},
        {"Hygiène",
         {"Savon de Marseille", "Dentifrice", "Brosse à dents", "Gel douche", "Shampooing",
          "Déodorant", "Crème corporelle", "Coton-tiges", "Serviettes hygiéniques"},
         {{"standard", 1.0}, {"grand format", 1.8}, {"lot familial", 3.0}},
         300,
         2000},
        {"Entretien",
         {"Eau de Javel", "Lessive en poudre", "Liquide vaisselle", "Éponges", "Insecticide",
          "Désodorisant", "Savon liquide", "Sacs poubelle", "Nettoyant sol"},
         {{"petit", 1.0}, {"moyen", 1.8}, {"grand", 3.1}},
         250,
         1800},
        {"Bébé",
         {"Couches taille 3", "Couches taille 4", "Lingettes bébé", "Lait infantile 1er âge",
          "Lait infantile 2e âge", "Céréales bébé", "Biberon", "Talc bébé", "Savon bébé"},
         {{"petit paquet", 1.0}, {"paquet moyen", 1.8}, {"grand paquet", 3.2}},
         800,
         4500},
        {"Conserves",
         {"Sardines à l'huile", "Thon au naturel", "Maquereau à la tomate", "Petits pois",
          "Maïs doux", "Haricots verts", "Corned beef", "Pâté de foie", "Champignons"},
         {{"125 g", 1.0}, {"250 g", 1.8}, {"400 g", 2.7}},
         300,
         1200},
        {"Céréales & Riz",
         {"Riz parfumé", "Riz brisé", "Spaghetti", "Macaroni", "Couscous", "Semoule de maïs",
          "Attiéké", "Mil", "Flocons d'avoine"},
         {{"1 kg", 1.0}, {"5 kg", 4.6}, {"25 kg", 21.0}},
         400,
         1100},
        {"Snacks & Confiserie",
         {"Chips", "Bonbons à la menthe", "Chocolat au lait", "Chewing-gum", "Biscuits fourrés",
          "Cacahuètes caramélisées", "Sucettes", "Barre de céréales", "Gaufrettes"},
         {{"petit", 1.0}, {"moyen", 1.8}, {"familial", 3.2}},
         100,
         600},
        {"Téléphonie",
         {"Écouteurs filaires", "Chargeur secteur", "Câble USB-C", "Câble micro-USB",
          "Batterie externe", "Coque de téléphone", "Carte mémoire", "Support voiture",
          "Lampe torche LED"},
         {{"standard", 1.0}, {"renforcé", 1.6}, {"premium", 2.5}},
         1000,
         5000},
    };
    return categories;
}

// Caps a shelf below its 9 items times 3 sizes = 27 combinations, so the last two items of each
// shelf do not get the third size.
constexpr int kProductsPerCategory = 25;
constexpr int kDays = 90;

// Rounds to the nearest multiple of step, but never below one step, so a price cannot become zero:
// with step 25, 455 gives 450 and 5 gives 25.
double roundTo(double value, double step)
{
    return std::max(step, std::round(value / step) * step);
}

// A password drawn from the system's random source, without look-alike characters.
std::string randomPassword()
{
    // Leaves out i, l and o in both cases, and the digits 0 and 1.
    static const std::string alphabet = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ23456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string password;
    for (int i = 0; i < 12; ++i)
        password += alphabet[pick(device)];
    return password;
}

// A 13-digit barcode with its check digit, in the range shops use for their own labels.
std::string ean13(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> digit(0, 9);
    std::string code = "20";
    // Ten random digits after the prefix "20" make the twelve that the check digit is computed
    // from.
    while (code.size() < 12)
        code += char('0' + digit(rng));
    int sum = 0;
    // Digits at odd indexes weigh 3, the others 1. For 200100000000 the sum is 2 + 3 = 5 and the
    // check digit 5. The outer modulo turns 10 into 0 when the sum is a multiple of ten.
    for (std::size_t i = 0; i < 12; ++i)
        sum += (code[i] - '0') * (i % 2 ? 3 : 1);
    code += char('0' + (10 - sum % 10) % 10);
    return code;
}

domain::Cashier account(const std::string &username, const std::string &email, const char *role,
                        const std::string &businessId, const domain::Permissions &permissions)
{
    domain::Cashier data;
    data.username = username;
    data.email = email;
    data.role = std::string(role);
    data.businessId = businessId;
    data.permissions = permissions;
    return data;
}

// What the sales step needs to know of a created product, kept in memory so that it does not read
// the catalogue back.
struct DemoProduct
{
    std::string id;
    std::string name;
    double price;
    // Relative weight in the product draw, not a probability: only its ratio to the other
    // products' weights matters.
    double popularity;
};

// How busy each hour of the day is, from 07:00 to 21:00: a morning rush, lunch and the
// evening peak.
const double kHourWeights[] = {2, 6, 7, 6, 6, 9, 8, 5, 4, 5, 8, 10, 8, 4, 1};

} // namespace

int runDemoShop(const app::Workspace &workspace, const CommandArguments &args)
{
    // Relies on the command table asking for exactly one argument and on runCommand stopping
    // refused ones, since first() needs a non-empty list. The absolute form keeps the path printed
    // at the end valid from another directory.
    const QString dir = QDir::cleanPath(QFileInfo(args.positional.first()).absoluteFilePath());
    // mkpath also succeeds when the folder already exists; whether it can be used is decided by
    // the administrator check below.
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "tilva --demo-shop: impossible de créer le dossier %s\n",
                     qPrintable(dir));
        return 1;
    }
    // Everything below goes through the application's own services, over this folder.
    app::Workspace shopWorkspace = workspace;
    // Only the data folder changes in this copy; the other workspace settings stay those the host
    // read.
    shopWorkspace.dataDir = std::filesystem::path(QFile::encodeName(dir).toStdString());
    const auto started = std::chrono::steady_clock::now();

    app::Shop services(shopWorkspace);
    // Must come before any write: an existing shop is left as it is, and a second run on the same
    // folder stops here.
    if (services.cashierRepository()->hasAdmin()) {
        std::fprintf(stderr,
                     "tilva --demo-shop: le dossier %s contient déjà une boutique (un "
                     "administrateur existe)\n",
                     qPrintable(dir));
        return 1;
    }

    const std::string adminPassword = randomPassword();
    const std::string awaPassword = randomPassword();
    const std::string koffiPassword = randomPassword();

    // The first administrator, as the login screen's registration creates it; no remote
    // service is asked, so the command works offline.
    accounts::AuthServiceLocal &auth = services.authService();
    // Scope shared by the accounts, products and sales, built from the current time in
    // milliseconds. It is not the id of the business record created below, which gets its own UUID
    // and is linked to the administrator through userId.
    const std::string businessId = "bus_" + std::to_string(common::toMillis(common::now()));
    const domain::Cashier admin
        = auth.registerUser(account("admin", "gerant@boutique-awa.ci", domain::kRoleAdmin,
                                    businessId, domain::Permissions::all()),
                            adminPassword);
    // The two cashiers differ in rights: awa gets product management and revenue on top of the
    // default permissions, koffi gets Permissions::none().
    domain::Permissions cashierRights;
    cashierRights.canManageProducts = true;
    cashierRights.canViewRevenue = true;
    const domain::Cashier awa = services.cashierRepository()->create(
        account("awa", "awa@boutique-awa.ci", domain::kRoleCashier, businessId, cashierRights),
        awaPassword);
    const domain::Cashier koffi = services.cashierRepository()->create(
        account("koffi", "koffi@boutique-awa.ci", domain::kRoleCashier, businessId,
                domain::Permissions::none()),
        koffiPassword);

    domain::Business shop;
    shop.id = common::uuidV4();
    shop.name = std::string("Boutique Awa");
    shop.address = std::string("Rue des Jardins, Cocody, Abidjan");
    shop.phone = std::string("+225 07 08 09 10 11");
    shop.email = std::string("contact@boutique-awa.ci");
    shop.registreCommerce = std::string("CI-ABJ-2024-B-01234");
    // The export command finds the shop details through this owner id, so the administrator must
    // be registered first.
    shop.userId = admin.id;
    shop.createdAt = common::now();
    shop.updatedAt = common::now();
    services.businessRepository()->create(shop);

    // The fixed seed repeats the same catalogue on each run with the same standard library. Every
    // draw advances this one generator, so adding, removing or reordering a draw changes all the
    // values after it.
    std::mt19937 rng(20240601);
    std::vector<DemoProduct> products;
    int lowStock = 0;
    storage::DatabaseTransactionRunner transaction(services.database());
    transaction.run([&] {
        // Runs across all shelves, from 0 to 299, whereas made restarts at 0 on each shelf.
        int index = 0;
        for (const Category &category : catalogue()) {
            std::uniform_int_distribution<int> base(category.lowPrice, category.highPrice);
            // One base price per item, drawn before the sizes so that all sizes of an item scale
            // from the same amount.
            std::vector<double> basePrices;
            for (std::size_t i = 0; i < category.items.size(); ++i)
                basePrices.push_back(roundTo(base(rng), 25));
            int made = 0;
            for (const Variant &variant : category.variants) {
                for (std::size_t i = 0; i < category.items.size() && made < kProductsPerCategory;
                     ++i, ++made, ++index) {
                    // For example, a drink with base 325 costs 325 in 33 cl, 450 in 50 cl (455
                    // rounded) and 850 in 1,5 L (845 rounded).
                    const double price = roundTo(basePrices[i] * variant.factor, 25);
                    const double cost
                        = roundTo(price * std::uniform_real_distribution<>(0.62, 0.84)(rng), 5);
                    double stock = std::uniform_int_distribution<int>(14, 160)(rng);
                    // A few shelves run low, two are empty.
                    if (index % 23 == 7) {
                        // Index 7 is odd and gets 1 to 9 units; index 30 is even and gets none.
                        // Both count as low stock in the final summary.
                        stock = index % 2 ? std::uniform_int_distribution<int>(1, 9)(rng) : 0;
                        ++lowStock;
                    }
                    domain::CreateProductInput input;
                    input.name = std::string(category.items[i]) + " " + variant.label;
                    input.price = price;
                    input.cost = cost;
                    input.stock = stock;
                    input.category = std::string(category.name);
                    input.barcode = ean13(rng);
                    input.businessId = businessId;
                    const domain::Product product = services.createProductUseCase()->execute(input);
                    // Small sizes sell more; each shelf has its favourites.
                    const double popularity
                        = (variant.factor < 1.5 ? 3.0 : 1.0) / (1.0 + double(i) * 0.35);
                    // Popularity falls with the item's position: in a size with a factor below 1.5
                    // the first item weighs 3.0 and the ninth 3 / 3.8, about 0.79. Both 33 cl and
                    // 50 cl drinks pass that limit.
                    products.push_back({product.id(), *input.name, price, popularity});
                }
            }
        }
    });

    // Ninety days of sales up to now. The sale use case records every sale at the current
    // instant, so past sales are built as Sale records with their own time and saved through
    // the sale repository, in one transaction.
    std::vector<double> weights;
    // Must keep the order of products, because the distribution answers a position that is used
    // directly as an index into that vector.
    for (const DemoProduct &p : products)
        weights.push_back(p.popularity);
    std::discrete_distribution<std::size_t> pickProduct(weights.begin(), weights.end());
    std::discrete_distribution<int> pickHour(std::begin(kHourWeights), std::end(kHourWeights));
    std::uniform_int_distribution<int> minute(0, 59);
    std::uniform_int_distribution<int> percent(0, 99);
    // Repeated ids act as weights: the administrator makes about one sale in five, awa and koffi
    // two in five each.
    const std::vector<std::string> cashiers = {admin.id, awa.id, awa.id, koffi.id, koffi.id};
    std::uniform_int_distribution<std::size_t> pickCashier(0, cashiers.size() - 1);

    // Read once, so that the day arithmetic and the cut-off for future sales use the same instant
    // however long the loop takes.
    const common::Instant now = common::now();
    int salesMade = 0;
    double revenue = 0;
    transaction.run([&] {
        // Goes from the oldest day, 89 days ago, to today, which makes ninety days with today
        // included.
        for (int daysAgo = kDays - 1; daysAgo >= 0; --daysAgo) {
            const common::LocalTime day = common::toLocal(now - std::chrono::days(daysAgo));
            double busy = 30;
            if (day.weekday == 6)
                busy *= 1.4;
            else if (day.weekday == 0)
                busy *= 0.7;
            // Trade grows a little over the quarter.
            busy *= 0.85 + 0.3 * double(kDays - daysAgo) / kDays;
            // On a day with no weekday factor the oldest day gives int(25.6) = 25, so 19 to 31
            // sales, and today int(34.5) = 34, so 28 to 40. With the present factors the result
            // stays above the minimum of 5.
            const int count
                = std::max(5, int(busy) + std::uniform_int_distribution<int>(-6, 6)(rng));
            for (int s = 0; s < count; ++s) {
                // The draw answers a position in kHourWeights, whose first entry stands for 07:00:
                // position 11, the heaviest, gives 18:00.
                const int hour = 7 + pickHour(rng);
                const common::Instant at = common::fromLocal(day.year, day.month, day.day, hour,
                                                             minute(rng), minute(rng));
                // Drops sales later than the moment of the run, so today may hold fewer than
                // count. As today comes last, the draws for earlier days are not affected.
                if (at > now)
                    continue;
                std::vector<domain::SaleLine> lines;
                // Each comparison adds 0 or 1, which gives one to four lines, with a second, third
                // and fourth chance of 45, 20 and 8 percent.
                const int lineCount
                    = 1 + (percent(rng) < 45) + (percent(rng) < 20) + (percent(rng) < 8);
                double total = 0;
                for (int l = 0; l < lineCount; ++l) {
                    const DemoProduct &p = products[pickProduct(rng)];
                    // A product already in the sale is skipped and not drawn again, so a sale may
                    // have fewer lines than lineCount. The first draw always finds an empty list,
                    // so there is at least one line.
                    if (std::any_of(lines.begin(), lines.end(),
                                    [&](const domain::SaleLine &x) { return x.productId == p.id; }))
                        continue;
                    const int roll = percent(rng);
                    // Rolls 0 to 69 give 1 and 70 to 89 give 2; the last ten give 3 to 5, for
                    // instance 90 gives 3, 91 gives 4 and 92 gives 5.
                    const double quantity = roll < 70 ? 1 : roll < 90 ? 2 : 3 + roll % 3;
                    lines.push_back({p.id, p.name, quantity, p.price, p.price * quantity});
                    total += p.price * quantity;
                }
                // One draw decides both the payment method and whether a phone number is added: 55
                // percent cash, 35 mobile money, 10 card. The bounds 55 and 90 appear in both
                // places and must change together.
                const int method = percent(rng);
                domain::SaleInit init;
                init.id = domain::newSaleId();
                init.items = lines;
                init.total = total;
                init.paymentMethod = std::string(method < 55   ? "cash"
                                                 : method < 90 ? "mobile-money"
                                                               : "card");
                if (method >= 55 && method < 90) {
                    init.customerPhone = "07 " + std::to_string(10 + percent(rng)) + " "
                                         + std::to_string(10 + percent(rng)) + " "
                                         + std::to_string(10 + percent(rng)) + " "
                                         + std::to_string(10 + percent(rng));
                }
                init.cashierId = cashiers[pickCashier(rng)];
                init.businessId = businessId;
                // Both times are the simulated instant, not the time of the run, so the record is
                // dated on its day in the past.
                init.createdAt = at;
                init.updatedAt = at;
                services.saleRepository()->save(domain::Sale(std::move(init)));
                // Counted here rather than from count, so the summary leaves out the sales dropped
                // as future ones.
                ++salesMade;
                revenue += total;
            }
        }
    });

    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
    std::printf("Boutique de démonstration prête dans %s (%.1f s)\n", qPrintable(dir),
                seconds.count());
    std::printf("  Commerce       : Boutique Awa, Cocody, Abidjan\n");
    // The scope that "tilva-sync-server token add --business" and "tilva export --business"
    // take.
    std::printf("  Entreprise     : %s\n", businessId.c_str());
    // The passwords are random on each run and this command shows them only here, so the operator
    // has to note them.
    std::printf("  Administrateur : admin   mot de passe : %s\n", adminPassword.c_str());
    std::printf("  Caissière      : awa     mot de passe : %s\n", awaPassword.c_str());
    std::printf("  Caissier       : koffi   mot de passe : %s\n", koffiPassword.c_str());
    std::printf("  %zu produits en %zu catégories (%d en stock bas), %d ventes sur %d jours, "
                "%s au total\n",
                products.size(), catalogue().size(), lowStock, salesMade, kDays,
                common::formatCurrency(revenue).c_str());
    std::printf("Pour l'ouvrir : TILVA_DATA_DIR=\"%s\" tilva\n", qPrintable(dir));
    // Reached only when every step succeeded; an exception from a service leaves this function,
    // and runCommand reports it with exit code 1.
    return 0;
}

} // namespace tilva::host
