#include "domain/DeleteProductUseCase.h"

#include <utility>

namespace tilva::domain {

DeleteProductUseCase::DeleteProductUseCase(std::shared_ptr<ProductRepository> products,
                                           std::shared_ptr<ImageService> images)
    : products_(std::move(products))
    , images_(std::move(images))
{}

bool DeleteProductUseCase::execute(const std::string &id)
{
    // Read first: once deleted, the product is no longer there to tell its picture.
    const std::optional<Product> product = products_->findById(id);
    const bool deleted = products_->remove(id);
    if (deleted && product) {
        const std::string image = product->image().valueOr(std::string());
        if (!image.empty()) {
            images_->deleteImage(image);
        }
    }
    return deleted;
}

} // namespace tilva::domain
