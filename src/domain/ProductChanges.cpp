/*
 * Copies a product's seven changeable fields as given, nulls included, so writing the result
 * overwrites each one instead of keeping stored values.
 */
#include "domain/ProductChanges.h"

#include "domain/Product.h"

namespace tilva::domain {

ProductChanges ProductChanges::of(const Product &product)
{
    return {
        .name = product.name(),
        .price = product.price(),
        .cost = product.cost(),
        .stock = product.stock(),
        .category = product.category(),
        .barcode = product.barcode(),
        .image = product.image(),
    };
}

} // namespace tilva::domain
