/*
 * Holds one catalogue product in memory: it fills in defaults, refuses broken values, works out
 * margins, moves stock and converts to and from JSON. Each way of building one ends in the
 * constructor, which calls validate(); fromJSON goes there directly, while withComputedStock first
 * sets a negative stock aside and puts it back afterwards. The later operations do not call
 * validate() again. The setters change only this object and its updatedAt, so storing the result
 * is left to the caller.
 */
#include "domain/Product.h"

#include "domain/DomainError.h"
#include "domain/FieldJson.h"
#include "domain/NumberText.h"
#include "domain/TextRules.h"

#include <utility>

namespace tilva::domain {

namespace {

// Null counts as 0 in arithmetic and comparisons, as the figures of a product expect.
double numberOf(const Field<double> &field)
{
    return field.valueOr(0.0);
}

} // namespace

// orDefault fills in only a field left out, so a null price stays null. The name is plain text and
// cannot be null: absent or null, it becomes empty text, which validate() then refuses as blank.
Product::Product(ProductInit init)
    : id_(std::move(init.id))
    , name_(init.name.valueOr(std::string()))
    , price_(init.price.orDefault(0))
    , cost_(init.cost.orDefault(0))
    , stock_(init.stock.orDefault(0))
    , category_(init.category.orDefault(kDefaultCategory))
    , barcode_(init.barcode.orDefault(std::string()))
    , image_(init.image.orDefault(std::string()))
    , businessId_(init.businessId.orDefault(std::string()))
    , isDeleted_(init.isDeleted.orDefault(false))
{
    // One reading of the clock serves both times, so a product built without them has createdAt
    // equal to updatedAt.
    const common::Instant now = common::now();
    createdAt_ = init.createdAt.orDefault(now);
    updatedAt_ = init.updatedAt.orDefault(now);
    validate();
}

Product Product::withComputedStock(ProductInit init)
{
    // Copied before init is changed and moved from, because the real figure is needed again at the
    // end.
    const Field<double> stock = init.stock;
    if (!stock.hasValue() || *stock >= 0) {
        return Product(std::move(init));
    }
    // A stock of -1 is validated as 0 and then set back to -1. Calling validate() on the result
    // would throw, and so would the plain constructor given its init(); a changed copy has to come
    // through this function again.
    init.stock = 0.0;
    Product product(std::move(init));
    product.stock_ = stock;
    return product;
}

void Product::validate() const
{
    if (price_.hasValue() && *price_ < 0) {
        throw ValidationError("Le prix ne peut pas être négatif",
                              Json::object({{"price", numberJson(*price_)}}));
    }
    if (cost_.hasValue() && *cost_ < 0) {
        throw ValidationError("Le coût ne peut pas être négatif",
                              Json::object({{"cost", numberJson(*cost_)}}));
    }
    if (stock_.hasValue() && *stock_ < 0) {
        throw ValidationError("Le stock ne peut pas être négatif",
                              Json::object({{"stock", numberJson(*stock_)}}));
    }
    if (isBlank(name_)) {
        throw ValidationError("Le nom du produit est obligatoire");
    }
}

double Product::margin() const
{
    return numberOf(price_) - numberOf(cost_);
}

double Product::marginPercentage() const
{
    const double cost = numberOf(cost_);
    // The test keeps a zero cost out of the division. Price 4500 and cost 3000 give 1500 / 3000 ×
    // 100 = 50. A null cost gives 0 here, although margin() then answers the whole price.
    return cost > 0 ? (numberOf(price_) - cost) / cost * 100 : 0;
}

bool Product::isLowStock() const
{
    // A null stock counts as 0 and so is low; a stock of exactly 10 is not.
    return numberOf(stock_) < kLowStockThreshold;
}

void Product::decreaseStock(double quantity)
{
    // Written so that a quantity or a stock that is not a number is refused, not subtracted.
    if (!(quantity > 0)) {
        throw ValidationError("La quantité doit être positive",
                              Json::object({{"quantity", numberJson(quantity)}}));
    }
    // With a null or negative stock every quantity is refused. Taking the whole stock is allowed:
    // 12 out of 12 leaves 0.
    const double available = numberOf(stock_);
    if (!(quantity <= available)) {
        // The message prints the figure that was compared, 0 for a null stock, while the details
        // carry the stock field itself.
        throw InsufficientStockError("Stock insuffisant pour " + name_
                                         + ". Stock disponible: " + numberToText(available)
                                         + ", demandé: " + numberToText(quantity),
                                     Json::object({{"productId", id_},
                                                   {"available", fieldJson(stock_)},
                                                   {"requested", numberJson(quantity)}}));
    }
    stock_ = available - quantity;
    updatedAt_ = common::now();
}

void Product::increaseStock(double quantity)
{
    // A null stock becomes a number here: null plus 5 is stored as 5, and -1 plus 5 as 4.
    stock_ = numberOf(stock_) + quantity;
    updatedAt_ = common::now();
}

void Product::updatePrice(double newPrice)
{
    // Checked before anything is assigned, so a refused price leaves the old price and updatedAt
    // in place. A price of 0 is accepted.
    if (newPrice < 0) {
        throw ValidationError("Le prix ne peut pas être négatif",
                              Json::object({{"newPrice", numberJson(newPrice)}}));
    }
    price_ = newPrice;
    updatedAt_ = common::now();
}

Json Product::toJSON() const
{
    // A deleted product written here and read back by fromJSON comes back as not deleted, since
    // the flag does not travel.
    Json out = Json::object();
    out["id"] = id_;
    out["name"] = name_;
    putField(out, "price", price_);
    putField(out, "cost", cost_);
    putField(out, "stock", stock_);
    putField(out, "category", category_);
    putField(out, "barcode", barcode_);
    putField(out, "image", image_);
    putField(out, "businessId", businessId_);
    putField(out, "createdAt", createdAt_);
    putField(out, "updatedAt", updatedAt_);
    return out;
}

Product Product::fromJSON(const Json &object)
{
    // This is the plain constructor, so a negative stock in the JSON is refused, not kept as
    // withComputedStock would.
    Product product({
        .id = nonEmptyTextOr(object, "id", std::string()),
        .name = textField(object, "name"),
        .price = numberField(object, "price"),
        .cost = numberField(object, "cost"),
        .stock = numberField(object, "stock"),
        .category = textField(object, "category"),
        .barcode = textField(object, "barcode"),
        .image = textField(object, "image"),
        .businessId = nonEmptyTextOr(object, "businessId", std::string()),
        .createdAt = instantField(object, "createdAt"),
        .updatedAt = instantField(object, "updatedAt"),
    });
    // A record without an identifier could never be found or updated again once stored.
    if (product.id().empty()) {
        // Only this path demands an identifier; the constructor accepts an empty one. It runs
        // after the constructor, so a broken price or name is reported first.
        throw ValidationError("L'identifiant du produit est obligatoire");
    }
    return product;
}

ProductInit Product::init() const
{
    // The times are copied too, so a product built from this keeps its old updatedAt unless the
    // caller replaces it or clears the field.
    return {
        .id = id_,
        .name = name_,
        .price = price_,
        .cost = cost_,
        .stock = stock_,
        .category = category_,
        .barcode = barcode_,
        .image = image_,
        .businessId = businessId_,
        .createdAt = createdAt_,
        .updatedAt = updatedAt_,
        .isDeleted = isDeleted_,
    };
}

} // namespace tilva::domain
