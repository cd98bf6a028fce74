#pragma once

#include "common/Json.h"
#include "common/Time.h"
#include "domain/Field.h"

#include <string>

namespace tilva::domain {

// The fields of a Product, in their order. A field left out takes the constructor's default
// (price, cost and stock 0, category "Autre", barcode, image and businessId empty text,
// createdAt and updatedAt now, not deleted); a field given as null stays null.
//
//   Product product({.id = "prod_…", .name = "Riz 5 kg", .price = 4500, .stock = 12});
struct ProductInit
{
    std::string id{};
    Field<std::string> name{};
    Field<double> price{};
    Field<double> cost{};
    Field<double> stock{};
    Field<std::string> category{};
    Field<std::string> barcode{};
    Field<std::string> image{};
    Field<std::string> businessId{};
    Field<common::Instant> createdAt{};
    Field<common::Instant> updatedAt{};
    Field<bool> isDeleted{};
};

// A product of the catalogue. It validates itself when constructed and stays valid through
// its own operations.
class Product
{
public:
    static constexpr const char *kDefaultCategory = "Autre";
    // Below this stock a product counts as running low.
    static constexpr double kLowStockThreshold = 10;

    // Applies the defaults, then validate(); throws ValidationError.
    explicit Product(ProductInit init);
    // A product whose stock is the sum of its movements, as the database and the tills keep
    // it: after two tills sold the last unit that sum is negative, and it is kept as it is, not
    // clamped. Every other rule is checked as by the constructor.
    static Product withComputedStock(ProductInit init);

    // The first broken rule throws ValidationError: a negative price, cost or stock (in this
    // order; null breaks none of them), then a blank name.
    void validate() const;

    const std::string &id() const { return id_; }
    const std::string &name() const { return name_; }
    const Field<double> &price() const { return price_; }
    const Field<double> &cost() const { return cost_; }
    const Field<double> &stock() const { return stock_; }
    const Field<std::string> &category() const { return category_; }
    const Field<std::string> &barcode() const { return barcode_; }
    const Field<std::string> &image() const { return image_; }
    const Field<std::string> &businessId() const { return businessId_; }
    const Field<common::Instant> &createdAt() const { return createdAt_; }
    const Field<common::Instant> &updatedAt() const { return updatedAt_; }
    const Field<bool> &isDeleted() const { return isDeleted_; }

    // Null counts as 0 in the figures below.
    // price − cost
    double margin() const;
    // (price − cost) / cost × 100 when cost > 0, otherwise 0.
    double marginPercentage() const;
    // stock < 10
    bool isLowStock() const;

    // Takes units out of stock and stamps updatedAt. Throws ValidationError "La quantité doit
    // être positive" for a quantity that is not above 0, InsufficientStockError when it is
    // above the stock.
    void decreaseStock(double quantity);
    // Adds units to stock and stamps updatedAt; no check.
    void increaseStock(double quantity);
    // Throws ValidationError "Le prix ne peut pas être négatif" below 0; otherwise sets the
    // price and stamps updatedAt.
    void updatePrice(double newPrice);

    // id, name, price, cost, stock, category, barcode, image, businessId, createdAt, updatedAt
    // (no deleted flag); null fields as null.
    Json toJSON() const;
    // Absent fields take the constructor's defaults, businessId empty text when absent or
    // empty, the times parsed from ISO-8601 text; isDeleted is not read. Throws
    // ValidationError from the validation, for a time that is not a date, and for a missing
    // or empty id ("L'identifiant du produit est obligatoire").
    static Product fromJSON(const Json &object);

    // The record's fields, to build a changed copy.
    ProductInit init() const;

private:
    std::string id_;
    std::string name_;
    Field<double> price_;
    Field<double> cost_;
    Field<double> stock_;
    Field<std::string> category_;
    Field<std::string> barcode_;
    Field<std::string> image_;
    Field<std::string> businessId_;
    Field<common::Instant> createdAt_;
    Field<common::Instant> updatedAt_;
    Field<bool> isDeleted_;
};

} // namespace tilva::domain
