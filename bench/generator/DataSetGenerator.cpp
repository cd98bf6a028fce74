/*
 * Makes shop databases of a chosen size for the benchmarks and opens them through the
 * application's own Shop. ensureDataSet() works out the identifiers and products from the seed,
 * reuses a stored folder whose stamp matches and whose last sale is recent enough, and otherwise
 * builds one: the application creates the schema, fill() inserts the rows, the stamp is written
 * and the folder is renamed into place. The catalogue is worked out again on every call and not
 * read back, so the identifiers returned match the stored rows only while catalogue() draws the
 * same numbers in the same order.
 */
#include "generator/DataSetGenerator.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

#ifndef TILVA_BINARY_DIR
#error "TILVA_BINARY_DIR must name the build folder"
#endif

namespace tilva::bench {

namespace {

// Part of the stamp. Raise it whenever catalogue(), fill() or the word lists change what is
// stored, or folders made by the earlier code would still be taken as matching.
constexpr int kStampVersion = 1;
constexpr std::int64_t kDayMillis = 86'400'000;

// splitmix64: small, fast and the same on every platform (the standard distributions are not).
class Random
{
public:
    explicit Random(std::uint64_t seed)
        : state_(seed)
    {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // From 0 to n - 1.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }

private:
    std::uint64_t state_;
};

// A version-4 UUID drawn from the generator, so identifiers repeat from one run to the next.
std::string uuidFrom(Random &random)
{
    std::uint64_t hi = random.next();
    std::uint64_t lo = random.next();
    // These masks set the version and variant digits. Low bits of 0xABCD in hi become 0x4BCD, so
    // the third group starts with 4; the top two bits of lo become 10, so the fourth starts with
    // 8, 9, a or b.
    hi = (hi & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;
    lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48),
                  static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return text;
}

const char *const kCategories[] = {
    "Alimentation",  "Boissons",    "Hygiène",   "Entretien", "Boulangerie", "Produits laitiers",
    "Fruits",        "Légumes",     "Conserves", "Épices",    "Papeterie",   "Électronique",
    "Quincaillerie", "Cosmétiques", "Textile",   "Jouets",
};
const char *const kNames[] = {
    "Riz parfumé",
    "Huile d'arachide",
    "Sucre en poudre",
    "Lait concentré",
    "Savon de Marseille",
    "Eau minérale",
    "Jus de bissap",
    "Café moulu",
    "Thé vert",
    "Farine de blé",
    "Pâtes",
    "Tomate concentrée",
    "Sardines",
    "Biscuits",
    "Chocolat",
    "Bougies",
    "Allumettes",
    "Piles",
    "Cahier",
    "Stylo bille",
    "Lessive",
    "Javel",
    "Dentifrice",
    "Shampooing",
    "Beurre de karité",
    "Attiéké",
    "Gari",
    "Mil",
    "Maïs",
    "Igname",
    "Banane plantain",
    "Oignons",
    "Ail",
    "Piment",
    "Cube bouillon",
    "Sel iodé",
    "Vinaigre",
    "Mayonnaise",
    "Yaourt",
    "Pain de mie",
};
const char *const kBrands[] = {"Dinor", "Nestlé", "Saprolait", "Bonnet Rouge", "Jumbo",
                               "Maggi", "Awa",    "Tilva",     "Sotici",       "Blédina"};

std::filesystem::path rootDir()
{
    return std::filesystem::path(TILVA_BINARY_DIR) / "bench-data";
}

// Holds what decides the stored rows. maxAge is left out because it only decides whether a folder
// is still fresh. An option added later that changes the rows belongs here too, and the text must
// stay on one line, since reusable() compares it with the first line of the file.
std::string stampText(std::size_t products, std::size_t sales, const DataSetOptions &o)
{
    std::ostringstream out;
    out << "tilva-dataset " << kStampVersion << " products=" << products << " sales=" << sales
        << " days=" << o.days << " lines=" << o.linesPerSale << " categories=" << o.categories
        << " seed=" << o.seed;
    return out.str();
}

void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(std::string("data set: ") + what + ": " + sqlite3_errmsg(db));
    }
}

// Owns one prepared insert that can be run many times. The binders return the statement itself so
// that a row can be chained and ended with run(); positions count from 1. Copying is deleted
// because two owners would finalize the same handle.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
        : db_(db)
    {
        check(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr), db, sql);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &text(int i, const std::string &value)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy. That is needed because fill() binds a
        // temporary, the sale's identifier, in one statement and calls run() in a later one.
        sqlite3_bind_text(statement_, i, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Statement &number(int i, double value)
    {
        sqlite3_bind_double(statement_, i, value);
        return *this;
    }
    Statement &integer(int i, std::int64_t value)
    {
        sqlite3_bind_int64(statement_, i, value);
        return *this;
    }
    Statement &null(int i)
    {
        sqlite3_bind_null(statement_, i);
        return *this;
    }
    // An insert finishes in one step. The reset makes the statement ready for the next row, and
    // clearing the bindings leaves an unbound position null instead of holding the previous row's
    // value.
    void run()
    {
        check(sqlite3_step(statement_), db_, "insert");
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *statement_ = nullptr;
};

struct GeneratedProduct
{
    std::string id;
    std::string name;
    std::int64_t price;
};

// The identifiers and products that follow from the seed, without touching any file.
struct Catalogue
{
    std::string businessId;
    std::string adminId;
    std::vector<std::string> cashierIds;
    std::vector<GeneratedProduct> products;
    std::vector<std::string> categories;
};

// Draws the business, the administrator, three cashiers and then the products from one generator,
// so a given seed yields the same identifiers each time. An extra draw here changes everything
// drawn after it.
Catalogue catalogue(std::size_t products, const DataSetOptions &o)
{
    Random random(o.seed);
    Catalogue c;
    c.businessId = uuidFrom(random);
    c.adminId = uuidFrom(random);
    for (int i = 0; i < 3; ++i) {
        c.cashierIds.push_back(uuidFrom(random));
    }
    // Between 1 and the 16 names listed: 0 becomes 1 and 40 becomes 16. The list is thus never
    // empty, which the draw in fill() needs.
    const int categories = std::clamp(o.categories, 1, static_cast<int>(std::size(kCategories)));
    c.categories.assign(kCategories, kCategories + categories);
    c.products.reserve(products);
    for (std::size_t i = 0; i < products; ++i) {
        GeneratedProduct p;
        p.id = "prod_" + uuidFrom(random);
        p.name = std::string(kNames[random.below(std::size(kNames))]) + " "
                 + kBrands[random.below(std::size(kBrands))] + " n°" + std::to_string(i + 1);
        p.price = static_cast<std::int64_t>(random.below(400) + 1) * 25;
        c.products.push_back(std::move(p));
    }
    return c;
}

DataSet describe(const std::filesystem::path &dir, const Catalogue &c, std::size_t sales,
                 common::Instant first, common::Instant last)
{
    DataSet d;
    d.dataDir = dir;
    d.dbFile = dir / "tilva.db";
    d.businessId = c.businessId;
    d.adminId = c.adminId;
    d.cashierIds = c.cashierIds;
    for (std::size_t i = 0; i < c.products.size() && i < 10; ++i) {
        d.productIds.push_back(c.products[i].id);
    }
    d.categories = c.categories;
    d.products = c.products.size();
    d.sales = sales;
    d.firstSale = first;
    d.lastSale = last;
    return d;
}

// The stored data set's sale times when its stamp matches and it is recent enough.
std::optional<std::pair<common::Instant, common::Instant>>
reusable(const std::filesystem::path &dir, const std::string &stamp, const DataSetOptions &o)
{
    std::ifstream in(dir / "stamp.txt");
    std::string line;
    std::int64_t first = 0;
    std::int64_t last = 0;
    if (!std::getline(in, line) || line != stamp || !(in >> first >> last)
        || !std::filesystem::exists(dir / "tilva.db")) {
        return std::nullopt;
    }
    const auto age = common::now() - common::fromMillis(last);
    if (age > o.maxAge) {
        return std::nullopt;
    }
    return std::pair{common::fromMillis(first), common::fromMillis(last)};
}

// Escapes only quotes and backslashes, which is enough for the identifiers and product names made
// here: they hold no control characters, and UTF-8 bytes pass through unchanged.
void appendJsonText(std::string &out, const std::string &text)
{
    out += '"';
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
        }
        out += ch;
    }
    out += '"';
}

// Expects a database whose schema exists already: it opens without the create flag, so a missing
// file is an error. All rows go into one transaction, and an exception on the way closes the
// connection, which rolls them back.
void fill(const std::filesystem::path &file, const Catalogue &c, std::size_t sales,
          const DataSetOptions &o, common::Instant first, common::Instant last)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        throw std::runtime_error("data set: " + message);
    }
    struct Closer
    {
        sqlite3 *db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{db};
    // Trades durability for speed while the folder is still being built. SQLite does not let this
    // setting change inside a transaction, so it has to precede BEGIN.
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr), db, "pragma");
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");

    Random random(o.seed ^ 0x5A1E5ULL);
    const std::string opened = common::toIso(first - std::chrono::days(1));

    Statement(db, "INSERT INTO businesses (id, name, address, phone, email, registre_commerce, "
                  "logo, user_id, created_at, updated_at, is_deleted) VALUES (?, 'Boutique "
                  "Bench', 'Rue 12, Cocody, Abidjan', '0700000000', 'contact@boutique.ci', "
                  "'CI-ABJ-2020-B-12345', NULL, ?, ?, ?, 0)")
        .text(1, c.businessId)
        .text(2, c.adminId)
        .text(3, opened)
        .text(4, opened)
        .run();
    const std::string permissions
        = R"({"canDeleteSales":false,"canEditPrices":false,"canManageProducts":true,)"
          R"("canViewCostPrices":false,"canViewMargins":false,"canViewStockValue":false,)"
          R"("canViewRevenue":false})";
    Statement account(db, "INSERT INTO cashiers (id, username, password_hash, name, email, role, "
                          "business_id, permissions, created_at, updated_at, is_deleted) VALUES "
                          "(?, ?, '', ?, NULL, ?, ?, ?, ?, ?, 0)");
    // Runs one time more than there are cashiers: 0 is the administrator, and i from 1 takes
    // cashierIds[i - 1], giving patron, caissier1, caissier2 and caissier3.
    for (std::size_t i = 0; i <= c.cashierIds.size(); ++i) {
        const bool admin = i == 0;
        const std::string name = admin ? "patron" : "caissier" + std::to_string(i);
        account.text(1, admin ? c.adminId : c.cashierIds[i - 1])
            .text(2, name)
            .text(3, name)
            .text(4, admin ? "admin" : "cashier")
            .text(5, c.businessId)
            .text(6, permissions)
            .text(7, opened)
            .text(8, opened)
            .run();
    }

    Statement product(db, "INSERT INTO products (id, name, price, stock, category, barcode, "
                          "created_at, updated_at, is_deleted, cost, business_id, image) VALUES "
                          "(?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, NULL)");
    const std::int64_t span = std::max<std::int64_t>(1, (last - first).count());
    for (const GeneratedProduct &p : c.products) {
        // 60 to 90 % of the price, with the division dropping the fraction: a price of 25 at 75 %
        // gives 1875 / 100 = 18.
        const std::int64_t cost = p.price * static_cast<std::int64_t>(60 + random.below(31)) / 100;
        const std::int64_t stock = random.below(10) == 0
                                       ? static_cast<std::int64_t>(random.below(10))
                                       : static_cast<std::int64_t>(random.below(200));
        char barcode[16];
        std::snprintf(barcode, sizeof barcode, "61%011llu",
                      static_cast<unsigned long long>(random.below(100'000'000'000ULL)));
        const std::string created
            = common::toIso(first + std::chrono::milliseconds(random.below(span)));
        product.text(1, p.id)
            .text(2, p.name)
            .number(3, static_cast<double>(p.price))
            .integer(4, stock)
            .text(5, c.categories[random.below(c.categories.size())])
            .text(6, barcode)
            .text(7, created)
            .text(8, created)
            .number(9, static_cast<double>(cost))
            .text(10, c.businessId)
            .run();
    }

    Statement sale(db, "INSERT INTO sales (id, total, items, cashier_id, customer_name, "
                       "customer_phone, payment_method, mobile_money_number, business_id, "
                       "created_at, updated_at, is_deleted) VALUES (?, ?, ?, ?, NULL, ?, ?, NULL, "
                       "?, ?, ?, 0)");
    std::string items;
    for (std::size_t i = 0; i < sales && !c.products.empty(); ++i) {
        // Evenly spaced, the last one at the time of generation.
        const auto at = sales == 1 ? last
                                   : first
                                         + std::chrono::milliseconds(static_cast<std::int64_t>(
                                             static_cast<double>(span) * static_cast<double>(i)
                                             / static_cast<double>(sales - 1)));
        items.clear();
        items += '[';
        std::int64_t total = 0;
        for (int line = 0; line < o.linesPerSale; ++line) {
            const GeneratedProduct &p = c.products[random.below(c.products.size())];
            const std::int64_t quantity = static_cast<std::int64_t>(random.below(5) + 1);
            const std::int64_t subtotal = quantity * p.price;
            // Two of a product at 500 and one at 250 make subtotals of 1 000 and 250 and a total
            // of 1 250, so the sale's total agrees with its items text.
            total += subtotal;
            if (line > 0) {
                items += ',';
            }
            items += "{\"productId\":";
            appendJsonText(items, p.id);
            items += ",\"productName\":";
            appendJsonText(items, p.name);
            items += ",\"quantity\":" + std::to_string(quantity) + ",\"unitPrice\":"
                     + std::to_string(p.price) + ",\"subtotal\":" + std::to_string(subtotal) + "}";
        }
        items += ']';
        // Draws 0 to 11 are cash, 12 to 16 mobile-money and 17 to 19 card: 60, 25 and 15 %. The
        // range tested again below for the phone number must match.
        const std::uint64_t method = random.below(20);
        const char *payment = method < 12 ? "cash" : method < 17 ? "mobile-money" : "card";
        const std::string when = common::toIso(at);
        sale.text(1, "sale_" + uuidFrom(random))
            .number(2, static_cast<double>(total))
            .text(3, items)
            .text(4, c.cashierIds[random.below(c.cashierIds.size())]);
        if (method >= 12 && method < 17) {
            char phone[16];
            std::snprintf(phone, sizeof phone, "07%08llu",
                          static_cast<unsigned long long>(random.below(100'000'000ULL)));
            sale.text(5, phone);
        } else {
            sale.null(5);
        }
        sale.text(6, payment).text(7, c.businessId).text(8, when).text(9, when).run();
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    // Comes after the commit, as a checkpoint cannot run inside a write transaction. It moves what
    // the write-ahead log holds into tilva.db and empties the log.
    check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db,
          "checkpoint");
}

} // namespace

// For connections opened directly with sqlite3. WAL mode is stored in the database file, but the
// other settings belong to the connection, so each new one needs this call. It waits up to 5
// seconds for a lock and maps up to 256 MiB of the file.
void applyConnectionSettings(sqlite3 *db)
{
    sqlite3_busy_timeout(db, 5000);
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                       "PRAGMA mmap_size=268435456",
                       nullptr, nullptr, nullptr),
          db, "connection settings");
}

BenchShop::BenchShop(const std::filesystem::path &dir, std::string apiUrl)
{
    app::Workspace workspace;
    workspace.dataDir = dir;
    workspace.downloadDir = dir;
    workspace.apiUrl = std::move(apiUrl);
    shop_ = std::make_unique<app::Shop>(std::move(workspace));
}

// The name chooses the folder and the stamp decides whether its content fits, so asking for the
// same name with another size or seed replaces the stored set.
DataSet ensureDataSet(const std::string &name, std::size_t products, std::size_t sales,
                      const DataSetOptions &options)
{
    const std::filesystem::path dir = rootDir() / name;
    const std::string stamp = stampText(products, sales, options);
    const Catalogue generated = catalogue(products, options);
    if (const auto times = reusable(dir, stamp, options)) {
        return describe(dir, generated, sales, times->first, times->second);
    }

    // Made in a folder of its own and moved into place whole, so an interrupted run never
    // leaves a data set that looks complete.
    const std::filesystem::path building
        = rootDir() / (name + ".building-" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left.
    std::filesystem::remove_all(building);
    std::filesystem::create_directories(building);
    // Read once, so the sales, the stamp and the returned description agree on the last sale.
    const common::Instant last = common::now();
    const common::Instant first
        = last - std::chrono::milliseconds(kDayMillis * std::max(options.days, 1));
    {
        // The application creates the schema and applies its migrations, as on a first start.
        BenchShop scope(building);
        // The shop is destroyed at the end of this block, before fill() opens a connection of its
        // own and before the folder is renamed.
        scope.database().ready();
    }
    fill(building / "tilva.db", generated, sales, options, first, last);
    {
        // Written last, once the rows are committed. The order of the two times must match the one
        // reusable() reads.
        std::ofstream out(building / "stamp.txt");
        out << stamp << '\n' << common::toMillis(first) << ' ' << common::toMillis(last) << '\n';
        if (!out) {
            throw std::runtime_error("data set: cannot write the stamp in " + building.string());
        }
    }
    // A folder cannot be renamed onto one that has content, so the old set goes first. Both lie
    // under rootDir(), which keeps the move a plain rename.
    std::filesystem::remove_all(dir);
    std::filesystem::rename(building, dir);
    return describe(dir, generated, sales, first, last);
}

} // namespace tilva::bench
