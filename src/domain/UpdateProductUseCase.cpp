/*
 * Changes a product while keeping its stock equal to the sum of its movements. The change is first
 * tried on a copy, then the image is handled, and last the record is written. A new stock value is
 * not written as such: it becomes an adjustment movement for the gap between the stock held and
 * the stock wanted, recorded in the same transaction as the other fields.
 */
#include "domain/UpdateProductUseCase.h"

#include "common/Time.h"

#include <utility>

namespace tilva::domain {

namespace {

// The record as the change would leave it; its constructor applies the Product's rules, so a
// change that would make the row unreadable (a negative price, a blank name) is refused here
// instead of being stored.
void checkChangedProduct(const Product &stored, const ProductChanges &changes)
{
    ProductInit init = stored.init();
    // Fields that were not given keep their stored value, so the rules judge the complete record
    // and not the change alone.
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
    // A stock typed here must not be negative; one left as it is may be, as a sum of movements.
    [[maybe_unused]] const Product changed = changes.stock.isGiven()
                                                 ? Product(std::move(init))
                                                 : Product::withComputedStock(std::move(init));
}

} // namespace

UpdateProductUseCase::UpdateProductUseCase(std::shared_ptr<ProductRepository> products,
                                           std::shared_ptr<ImageService> images,
                                           std::shared_ptr<StockMovementRepository> movements,
                                           std::shared_ptr<TillRepository> tills,
                                           std::shared_ptr<TransactionRunner> transactions)
    : products_(std::move(products))
    , images_(std::move(images))
    , movements_(std::move(movements))
    , tills_(std::move(tills))
    , transactions_(std::move(transactions))
{}

std::optional<Product> UpdateProductUseCase::execute(const std::string &id, ProductChanges changes,
                                                     const std::string &cashierId)
{
    const std::optional<Product> stored = products_->findById(id);
    // Without a stored product there is nothing to check and no image to replace, so the
    // repository's update gives the answer.
    if (!stored) {
        return products_->update(id, changes);
    }
    // This comes before any call to the image service, so a refused change leaves the images as
    // they were.
    checkChangedProduct(*stored, changes);

    if (changes.image.isGiven()) {
        const std::string given = changes.image.valueOr(std::string());
        const std::string current = stored->image().valueOr(std::string());
        // The image is kept when the same value is given again; an empty value removes it and
        // saves nothing in its place.
        if (!current.empty() && current != given) {
            images_->deleteImage(current);
        }
        if (!given.empty()) {
            changes.image = images_->saveImage(given);
        }
    }
    // A change that carries no stock value needs no movement and no transaction of its own.
    if (!changes.stock.hasValue()) {
        return products_->update(id, changes);
    }
    const double wanted = *changes.stock;
    // Cleared so that the update below leaves the stock to the movement, which recomputes it.
    changes.stock = Field<double>();
    std::optional<Product> updated;
    transactions_->run([&] {
        // The product is read again because a sale may have changed its stock since the first
        // read. If 10 is wanted and 12 was held, but a sale has left 11, the delta must be -1, not
        // -2. If the product has gone meanwhile, nothing is written and the answer is empty.
        const std::optional<Product> current = products_->findById(id);
        if (!current) {
            return;
        }
        const double delta = wanted - current->stock().valueOr(0.0);
        // An unchanged stock leaves no line in the history, while the other fields are still
        // updated.
        if (delta != 0) {
            const common::Instant now = common::now();
            // The movement's constructor validates it, and an error thrown here ends the
            // transaction with nothing kept.
            movements_->record(StockMovement({
                .id = newMovementId(),
                .businessId = current->businessId().valueOr(std::string()),
                .productId = id,
                .delta = delta,
                .kind = std::string(kMovementAdjustment),
                .reason = std::string("Correction"),
                .cashierId
                = cashierId.empty() ? Field<std::string>() : Field<std::string>(cashierId),
                .tillId = tills_->local().id(),
                .createdAt = now,
                .updatedAt = now,
            }));
        }
        // Sharing the transaction means the movement and the other fields are kept or lost
        // together.
        updated = products_->update(id, changes);
    });
    return updated;
}

} // namespace tilva::domain
