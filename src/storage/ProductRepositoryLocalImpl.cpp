/*
 * Keeps products in one SQLite table and turns its rows into validated records. A read runs a
 * fixed statement with bound values, finds the column positions from the first row, then maps the
 * rows through them. A removal only sets a flag and a new change time: the ordinary reads leave
 * flagged rows out, while the read of changes still returns them, so deletions can be passed on.
 * Every access to the database runs inside a read or write wrapper that carries the French message
 * for that operation. Values are bound by position, so a statement and its parameter list must
 * change together.
 */
#include "storage/ProductRepositoryLocalImpl.h"

#include "domain/FieldJson.h"
#include "storage/DatabaseService.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"

namespace tilva::storage {

using domain::Product;
using domain::ProductChanges;

namespace {

constexpr const char *kTable = "products";

constexpr const char *kFindAll = "SELECT * FROM products WHERE business_id = ? AND is_deleted = "
                                 "FALSE ORDER BY name ASC";
// The columns the figures read, and the times, which the mapping checks as findAll's does; the
// others map as absent.
constexpr const char *kFindAllForFigures
    = "SELECT id, name, price, cost, stock, created_at, updated_at FROM products WHERE "
      "business_id = ? AND is_deleted = FALSE ORDER BY name ASC";
// Looks the id up alone, without a business. A deleted product counts as not found, which is also
// why update answers nothing for one.
constexpr const char *kFindById = "SELECT * FROM products WHERE id = ? AND is_deleted = FALSE";
// The ids travel as one JSON list, so the statement text stays the same whatever their number.
constexpr const char *kFindByIds
    = "SELECT * FROM products WHERE id IN (SELECT value FROM json_each(?)) AND business_id = ? "
      "AND is_deleted = FALSE";
// insertParams follows this column order. The ninth column, is_deleted, is the literal FALSE here
// and takes no value, so this statement binds 11 values and kInsertWithFlag binds 12.
constexpr const char *kInsert
    = "INSERT INTO products (id, name, price, stock, category, barcode, created_at, updated_at, "
      "is_deleted, cost, business_id, image) VALUES (?, ?, ?, ?, ?, ?, ?, ?, FALSE, ?, ?, ?)";
constexpr const char *kInsertWithFlag
    = "INSERT INTO products (id, name, price, stock, category, barcode, created_at, updated_at, "
      "is_deleted, cost, business_id, image) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Leaves business_id, created_at and is_deleted as they are; only kUpsertUpdate can move a product
// to another business or bring a deleted one back.
constexpr const char *kUpdate
    = "UPDATE products SET name = ?, price = ?, stock = ?, category = ?, barcode = ?, "
      "updated_at = ?, cost = ?, image = ? WHERE id = ?";
// A product whose stock is the sum of its movements here keeps it: the stock that travels in
// the record is for the tills that do not know movements.
constexpr const char *kUpsertUpdate
    = "UPDATE products SET name = ?, price = ?, stock = CASE WHEN EXISTS (SELECT 1 FROM "
      "stock_movements WHERE product_id = products.id) THEN stock ELSE ? END, category = ?, "
      "barcode = ?, "
      "updated_at = ?, cost = ?, image = ?, business_id = ?, is_deleted = ? WHERE id = ?";
constexpr const char *kExists = "SELECT id FROM products WHERE id = ?";
constexpr const char *kDelete
    = "UPDATE products SET is_deleted = TRUE, updated_at = ? WHERE id = ?";
constexpr const char *kCount = "SELECT COUNT(*) as count FROM products WHERE business_id = ? AND "
                               "is_deleted = FALSE";
// Negative stock lowers the total: 4 units at 2.5 and -1 unit at 3 give 10 - 3 = 7. SUM skips a
// row whose price or stock is NULL, and gives NULL when no row is left to add.
constexpr const char *kStockValue = "SELECT SUM(price * stock) as total FROM products WHERE "
                                    "business_id = ? AND is_deleted = FALSE";
// The limit is included: a stock of 10 is listed and 11 is not. Zero and negative stocks are
// listed first, and a NULL stock never passes the comparison.
constexpr const char *kLowStock = "SELECT * FROM products WHERE stock <= 10 AND business_id = ? "
                                  "AND is_deleted = FALSE ORDER BY stock ASC";
constexpr const char *kCategories
    = "SELECT DISTINCT category FROM products WHERE business_id = ? AND is_deleted = FALSE AND "
      "category IS NOT NULL ORDER BY category ASC";
constexpr const char *kFindByCategory = "SELECT * FROM products WHERE category = ? AND "
                                        "business_id = ? AND is_deleted = FALSE ORDER BY name ASC";
constexpr const char *kUpdateStock = "UPDATE products SET stock = ?, updated_at = ? WHERE id = ?";
// The check and the take-out are one statement, so no other till can sell the same units
// between them.
constexpr const char *kTakeFromStock
    = "UPDATE products SET stock = stock - ?1, updated_at = ?2 WHERE id = ?3 AND is_deleted = "
      "FALSE AND stock >= ?1";
constexpr const char *kSearch
    = "SELECT * FROM products WHERE (name LIKE ? OR barcode LIKE ? OR category LIKE ?) AND "
      "business_id = ? AND is_deleted = FALSE ORDER BY name ASC";
// Has no is_deleted filter on purpose: a deletion is a change too, and the reader learns of it
// from the flag in the row. The comparison is strict, so a row stamped exactly at the given time
// is not returned again.
constexpr const char *kFindChanges = "SELECT * FROM products WHERE updated_at > ? AND business_id "
                                     "= ? ORDER BY updated_at ASC";

// Where each column sits in the rows of one result.
struct Columns
{
    // Looks the names up once per result, since all rows of one result share the same layout. Only
    // positions are kept, never a reference to the row, so the object stays usable after the row
    // has moved. A position belongs to one statement: the same column can sit elsewhere in another
    // SELECT.
    explicit Columns(const DbRow &row)
        : id(rows::columnIndex(row, "id"))
        , name(rows::columnIndex(row, "name"))
        , price(rows::columnIndex(row, "price"))
        , cost(rows::columnIndex(row, "cost"))
        , stock(rows::columnIndex(row, "stock"))
        , category(rows::columnIndex(row, "category"))
        , barcode(rows::columnIndex(row, "barcode"))
        , image(rows::columnIndex(row, "image"))
        , businessId(rows::columnIndex(row, "business_id"))
        , createdAt(rows::columnIndex(row, "created_at"))
        , updatedAt(rows::columnIndex(row, "updated_at"))
        , isDeleted(rows::columnIndex(row, "is_deleted"))
    {}

    int id, name, price, cost, stock, category, barcode, image, businessId, createdAt, updatedAt,
        isDeleted;
};

// The record of a stored row, validated, so a row breaking a rule throws; its stock is the sum
// of the product's movements, which may be negative.
Product mapToProduct(const DbRow &row, const Columns &c, common::Instant now)
{
    using rows::at;
    return Product::withComputedStock({
        .id = at(row, c.id).text(),
        .name = rows::textField(at(row, c.name)),
        .price = rows::numberField(at(row, c.price)),
        .cost = rows::numberField(at(row, c.cost)),
        .stock = rows::numberField(at(row, c.stock)),
        .category = rows::textField(at(row, c.category)),
        .barcode = rows::textField(at(row, c.barcode)),
        .image = rows::textField(at(row, c.image)),
        .businessId = rows::nonEmptyTextOr(at(row, c.businessId), ""),
        .createdAt = rows::instantField(at(row, c.createdAt), now),
        .updatedAt = rows::instantField(at(row, c.updatedAt), now),
        .isDeleted = rows::isOne(at(row, c.isDeleted)),
    });
}

// The shared path of the reads that answer a list of products. The statement must select at least
// the columns the mapping checks; kFindAllForFigures shows the smallest set used here.
std::vector<Product> productList(DatabaseService &db, const std::string &sql,
                                 const DbParams &params)
{
    DbRows result = db.query(sql, params);
    // The column positions come from the first row, and front() on an empty result would be
    // undefined behaviour, so no rows must end here.
    if (result.empty()) {
        return {};
    }
    const Columns columns(result.front());
    // One reading of the clock serves the whole result, so its rows are all mapped against the
    // same moment.
    const common::Instant now = common::now();
    return rows::mapRows<Product>(std::move(result), kTable, columns.id, [&](const DbRow &row) {
        return mapToProduct(row, columns, now);
    });
}

// Maps the first row and ignores further ones. No row gives nullopt, whereas a row that breaks a
// product rule throws, so a damaged record is not mistaken for a missing one.
std::optional<Product> firstProduct(DatabaseService &db, const std::string &sql,
                                    const DbParams &params)
{
    const DbRows result = db.query(sql, params);
    if (result.empty()) {
        return std::nullopt;
    }
    return mapToProduct(result.front(), Columns(result.front()), common::now());
}

// The row values of a record, for the inserts.
DbParams insertParams(const Product &p, const Json &updatedAt, const Json *deleted)
{
    using domain::fieldJson;
    // These eight values match the first eight columns of both inserts. The change time is passed
    // in because save stamps the current time while upsert keeps the record's own.
    DbParams params{
        p.id(),
        p.name(),
        fieldJson(p.price()),
        fieldJson(p.stock()),
        fieldJson(p.category()),
        fieldJson(p.barcode()),
        fieldJson(p.createdAt()),
        updatedAt,
    };
    // The flag must go in here, between updated_at and cost, as in kInsertWithFlag. Appended at
    // the end, it would shift cost, business and image by one column.
    if (deleted) {
        params.push_back(*deleted);
    }
    params.push_back(fieldJson(p.cost()));
    params.push_back(fieldJson(p.businessId()));
    params.push_back(fieldJson(p.image()));
    return params;
}

// The change when given at all (null writes NULL), otherwise the stored value.
template<typename T>
Json changedOr(const domain::Field<T> &change, const Json &stored)
{
    // Three cases for a stored price of 5: not given writes 5 back, given as null writes NULL,
    // given as 6 writes 6.
    return change.isGiven() ? domain::fieldJson(change) : stored;
}

} // namespace

std::vector<Product> ProductRepositoryLocalImpl::findAll(const std::string &businessId)
{
    return calls::readOrRaise("Erreur récupération produits", [&] {
        return productList(database_.ready(), kFindAll, {businessId});
    });
}

std::vector<Product> ProductRepositoryLocalImpl::findAllForFigures(const std::string &businessId)
{
    return calls::readOrRaise("Erreur récupération produits", [&] {
        return productList(database_.ready(), kFindAllForFigures, {businessId});
    });
}

std::optional<Product> ProductRepositoryLocalImpl::findById(const std::string &id)
{
    return calls::readOrRaise("Erreur récupération produit",
                              [&] { return firstProduct(database_.ready(), kFindById, {id}); });
}

std::vector<Product> ProductRepositoryLocalImpl::findByIds(const std::vector<std::string> &ids,
                                                           const std::string &businessId)
{
    // Without ids there is nothing to match, so the database is not touched. Otherwise a repeated
    // id still gives its product once, and ids that are unknown, deleted or of another business
    // are left out, so the answer can be shorter than the list and does not follow its order.
    if (ids.empty()) {
        return {};
    }
    return calls::readOrRaise("Erreur récupération produits", [&] {
        // An id that is not valid UTF-8 is sent replaced, so it matches nothing instead of
        // failing the whole read.
        const std::string list = Json(ids).dump(-1, ' ', false, Json::error_handler_t::replace);
        return productList(database_.ready(), kFindByIds, {list, businessId});
    });
}

Product ProductRepositoryLocalImpl::save(const Product &product)
{
    return calls::writeOrRaise("Erreur sauvegarde produit", [&] {
        const common::Instant now = common::now();
        // No flag is passed because kInsert writes FALSE itself. The creation time is the record's
        // own; only the change time is set here.
        database_.ready().execute(kInsert, insertParams(product, rows::iso(now), nullptr));
        // The answer is built from the given record with the two values the insert decided, so it
        // agrees with the row on them without a second read.
        domain::ProductInit stored = product.init();
        stored.updatedAt = now;
        stored.isDeleted = false;
        return Product(std::move(stored));
    });
}

std::optional<Product> ProductRepositoryLocalImpl::update(const std::string &id,
                                                          const ProductChanges &changes)
{
    return calls::writeOrRaise("Erreur mise à jour produit", [&]() -> std::optional<Product> {
        DatabaseService &db = database_.ready();
        // The read and the write form one transaction, so no other write slips between them.
        return db.transaction([&]() -> std::optional<Product> {
            const common::Instant now = common::now();
            // Every column of kUpdate is written, including those without a change, so this read
            // supplies the values to write back. If a sale took the stock from 8 to 6 between the
            // read and the write, writing 8 back would undo it; the transaction prevents that.
            const std::optional<Product> stored = findById(id);
            if (!stored) {
                return std::nullopt;
            }
            using domain::fieldJson;
            db.execute(kUpdate, {
                                    changedOr(changes.name, stored->name()),
                                    changedOr(changes.price, fieldJson(stored->price())),
                                    changedOr(changes.stock, fieldJson(stored->stock())),
                                    changedOr(changes.category, fieldJson(stored->category())),
                                    changedOr(changes.barcode, fieldJson(stored->barcode())),
                                    rows::iso(now),
                                    changedOr(changes.cost, fieldJson(stored->cost())),
                                    changedOr(changes.image, fieldJson(stored->image())),
                                    stored->id(),
                                });
            // Reads the row again inside the same transaction, so the answer is what the table now
            // holds, not a record assembled from the changes.
            return findById(id);
        });
    });
}

bool ProductRepositoryLocalImpl::remove(const std::string &id)
{
    // The one write that answers its failure instead of raising it: it is logged and told.
    try {
        calls::writeOrRaise("Erreur suppression produit", [&] {
            database_.ready().execute(kDelete, {rows::iso(common::now()), id});
        });
        // True means the statement ran without an error, not that a product had this id: the
        // number of rows touched is not looked at.
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

std::optional<Product> ProductRepositoryLocalImpl::findByBarcode(const std::string &barcode,
                                                                 const std::string &businessId)
{
    return calls::readOrRaise("Erreur recherche par code-barres", [&] {
        return firstProduct(database_.ready(), ProductRepositoryLocalImpl::kFindByBarcode,
                            {barcode, businessId});
    });
}

std::int64_t ProductRepositoryLocalImpl::count(const std::string &businessId)
{
    return calls::readOrRaise("Erreur comptage produits", [&] {
        const DbRows result = database_.ready().query(kCount, {businessId});
        // COUNT gives one row even when no product matches, so the empty case is only a guard
        // before front().
        return result.empty() ? std::int64_t{0} : result.front()["count"].toInt();
    });
}

double ProductRepositoryLocalImpl::getTotalStockValue(const std::string &businessId)
{
    return calls::readOrRaise("Erreur calcul valeur stock", [&] {
        const DbRows result = database_.ready().query(kStockValue, {businessId});
        return result.empty() ? 0.0 : result.front()["total"].toDouble();
    });
}

std::vector<Product> ProductRepositoryLocalImpl::getLowStockProducts(const std::string &businessId)
{
    return calls::readOrRaise("Erreur recherche stock faible", [&] {
        return productList(database_.ready(), kLowStock, {businessId});
    });
}

std::vector<std::string> ProductRepositoryLocalImpl::getCategories(const std::string &businessId)
{
    return calls::readOrRaise("Erreur récupération catégories", [&] {
        std::vector<std::string> categories;
        for (const DbRow &row : database_.ready().query(kCategories, {businessId})) {
            const domain::Field<std::string> category = rows::textField(row[0]);
            // The statement already leaves out NULL, but an empty text passes it and is dropped
            // here, so no blank category reaches the caller.
            if (category.hasValue() && !category->empty()) {
                categories.push_back(*category);
            }
        }
        return categories;
    });
}

std::vector<Product> ProductRepositoryLocalImpl::findByCategory(const std::string &category,
                                                                const std::string &businessId)
{
    return calls::readOrRaise("Erreur recherche par catégorie", [&] {
        return productList(database_.ready(), kFindByCategory, {category, businessId});
    });
}

void ProductRepositoryLocalImpl::updateStock(const std::string &id, double stock)
{
    calls::writeOrRaise("Erreur mise à jour stock", [&] {
        // Sets the stock to this figure whatever it was before, and does not check the deleted
        // flag. To take units out for a sale, use takeFromStock, which works from the stock at the
        // moment of writing.
        database_.ready().execute(kUpdateStock,
                                  {domain::numberJson(stock), rows::iso(common::now()), id});
    });
}

bool ProductRepositoryLocalImpl::takeFromStock(const std::string &id, double quantity)
{
    return calls::writeOrRaise("Erreur mise à jour stock", [&] {
        const ExecResult result = database_.ready().executeWithResult(
            kTakeFromStock, {domain::numberJson(quantity), rows::iso(common::now()), id});
        // The row count is the answer. With a stock of 5, taking 3 changes one row and leaves 2;
        // taking 3 again finds 2 >= 3 false, changes none and answers false. An unknown or deleted
        // product also answers false, so the caller cannot tell these cases apart.
        return result.rowsAffected == 1;
    });
}

namespace {

// SQLite refuses LIKE patterns past its own limit (a pasted page of text, a scanner gone
// wrong): the term is cut to its first characters, never inside one, so any text still gives
// a real answer.
std::string searchText(const std::string &term)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < term.size(); ++i) {
        const auto byte = static_cast<unsigned char>(term[i]);
        // Counts UTF-8 characters by their first byte: continuation bytes have the form 10xxxxxx,
        // and the mask turns them into 0x80. "é" is C3 A9, so C3 counts and A9 does not. The count
        // is compared before it grows, so 200 characters pass whole and the cut falls just before
        // the first byte of the 201st. The && keeps continuation bytes from advancing the count.
        if ((byte & 0xC0) != 0x80 && characters++ == ProductRepositoryLocalImpl::kMaxSearchLength) {
            return term.substr(0, i);
        }
    }
    return term;
}

} // namespace

std::vector<Product> ProductRepositoryLocalImpl::search(const std::string &term,
                                                        const std::string &businessId)
{
    return calls::readOrRaise("Erreur recherche produits", [&] {
        // The term is cut before the wildcards are added, so the closing % is never lost and a
        // shortened term still matches anywhere in the text.
        const std::string pattern = "%" + searchText(term) + "%";
        return productList(database_.ready(), kSearch, {pattern, pattern, pattern, businessId});
    });
}

std::vector<Product> ProductRepositoryLocalImpl::findChanges(common::Instant since,
                                                             const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges produits", [&] {
        return productList(database_.ready(), kFindChanges, {rows::iso(since), businessId});
    });
}

Product ProductRepositoryLocalImpl::upsert(const Product &product)
{
    return calls::writeOrRaise("Erreur upsert produit", [&] {
        DatabaseService &db = database_.ready();
        // The existence check and the write it chooses share one transaction, so the row cannot
        // appear or vanish between them and make the chosen statement the wrong one.
        db.transaction([&] {
            using domain::fieldJson;
            const Json deleted = rows::flag(product.isDeleted());
            // Deleted rows count as existing: a deletion received from elsewhere updates them.
            if (!db.query(kExists, {product.id()}).empty()) {
                // Writes the record's own change time, not the current one, so a product received
                // from elsewhere keeps the moment it was changed there. Nothing here compares it
                // with the stored time: the record passed in replaces the row, apart from a stock
                // computed from movements and the creation time.
                db.execute(kUpsertUpdate, {
                                              product.name(),
                                              fieldJson(product.price()),
                                              fieldJson(product.stock()),
                                              fieldJson(product.category()),
                                              fieldJson(product.barcode()),
                                              fieldJson(product.updatedAt()),
                                              fieldJson(product.cost()),
                                              fieldJson(product.image()),
                                              fieldJson(product.businessId()),
                                              deleted,
                                              product.id(),
                                          });
            } else {
                db.execute(kInsertWithFlag,
                           insertParams(product, fieldJson(product.updatedAt()), &deleted));
            }
        });
        // Answers the record as it was given, not the row. When kUpsertUpdate kept the stock
        // computed from movements, the stock in this answer can differ from the stored one;
        // findById gives the stored one.
        return product;
    });
}

} // namespace tilva::storage
