#include "domain/UpdateProductUseCase.h"

#include <utility>

namespace tilva::domain {

namespace {

// The record as the change would leave it; its constructor applies the Product's rules, so a
// change that would make the row unreadable (a negative price, a blank name) is refused here
// instead of being stored.
void checkChangedProduct(const Product &stored, const ProductChanges &changes)
{
    ProductInit init = stored.init();
    auto apply = [](auto &field, const auto &change) {
        if (change.isGiven()) {
            field = change;
        }
    };
    apply(init.name, changes.name);
    apply(init.price, changes.price);
    apply(init.cost, changes.cost);
    apply(init.stock, changes.stock);
    apply(init.category, changes.category);
    apply(init.barcode, changes.barcode);
    apply(init.image, changes.image);
    [[maybe_unused]] const Product changed(std::move(init));
}

} // namespace

UpdateProductUseCase::UpdateProductUseCase(std::shared_ptr<ProductRepository> products,
                                           std::shared_ptr<ImageService> images)
    : products_(std::move(products))
    , images_(std::move(images))
{}

std::optional<Product> UpdateProductUseCase::execute(const std::string &id, ProductChanges changes)
{
    const std::optional<Product> stored = products_->findById(id);
    if (!stored) {
        return products_->update(id, changes);
    }
    checkChangedProduct(*stored, changes);

    if (changes.image.isGiven()) {
        const std::string given = changes.image.valueOr(std::string());
        const std::string current = stored->image().valueOr(std::string());
        if (!current.empty() && current != given) {
            images_->deleteImage(current);
        }
        if (!given.empty()) {
            changes.image = images_->saveImage(given);
        }
    }
    return products_->update(id, changes);
}

} // namespace tilva::domain
