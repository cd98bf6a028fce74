#pragma once

#include "domain/Field.h"

#include <string>

namespace tilva::domain {

class Product;

// A partial change of a product. A field left absent keeps the stored value; a field given as
// null writes NULL; a value is written as it is, without the Product's validation.
struct ProductChanges
{
    Field<std::string> name{};
    Field<double> price{};
    Field<double> cost{};
    Field<double> stock{};
    Field<std::string> category{};
    Field<std::string> barcode{};
    Field<std::string> image{};

    // A whole record as changes: all seven fields given, as the record holds them.
    static ProductChanges of(const Product &product);

    bool operator==(const ProductChanges &) const = default;
};

} // namespace tilva::domain
