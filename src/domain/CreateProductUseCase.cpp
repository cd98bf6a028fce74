/*
 * Creates a product from the form's input: the picture is stored first, then the record is built
 * under a new id and saved. The record carries what the image service answered, not the picture as
 * it was given.
 */
#include "domain/CreateProductUseCase.h"

#include "domain/Identifiers.h"

#include <utility>

namespace tilva::domain {

CreateProductUseCase::CreateProductUseCase(std::shared_ptr<ProductRepository> products,
                                           std::shared_ptr<ImageService> images)
    : products_(std::move(products))
    , images_(std::move(images))
{}

Product CreateProductUseCase::execute(const CreateProductInput &input)
{
    std::string image = input.image.valueOr(std::string());
    // An absent, null or empty picture never reaches the image service, and the product is built
    // with an empty image.
    if (!image.empty()) {
        image = images_->saveImage(image);
    }
    const Product product({
        .id = newProductId(),
        .name = input.name,
        .price = input.price,
        .cost = input.cost,
        .stock = input.stock,
        .category = input.category,
        .barcode = input.barcode,
        .image = image,
        .businessId = input.businessId,
    });
    return products_->save(product);
}

} // namespace tilva::domain
