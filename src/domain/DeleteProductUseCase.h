#pragma once

#include "domain/ImageService.h"
#include "domain/ProductRepository.h"

#include <memory>
#include <string>

namespace tilva::domain {

class DeleteProductUseCase
{
public:
    DeleteProductUseCase(std::shared_ptr<ProductRepository> products,
                         std::shared_ptr<ImageService> images);

    // Marks the product deleted (the row stays) and then removes its stored picture. True,
    // also for an unknown id; false when the database failed.
    bool execute(const std::string &id);

private:
    std::shared_ptr<ProductRepository> products_;
    std::shared_ptr<ImageService> images_;
};

} // namespace tilva::domain
