#pragma once

#include "domain/Field.h"
#include "domain/ImageService.h"
#include "domain/Product.h"
#include "domain/ProductRepository.h"

#include <memory>
#include <string>

namespace tilva::domain {

// What the products screen gives to create a product. Absent fields take the Product's
// defaults (price, cost and stock 0, category "Autre", barcode empty).
struct CreateProductInput
{
    Field<std::string> name{};
    Field<double> price{};
    Field<double> cost{};
    Field<double> stock{};
    Field<std::string> category{};
    Field<std::string> barcode{};
    Field<std::string> image{};
    Field<std::string> businessId{};
};

class CreateProductUseCase
{
public:
    CreateProductUseCase(std::shared_ptr<ProductRepository> products,
                         std::shared_ptr<ImageService> images);

    // The product as stored. Throws ValidationError (nothing written) for a record that breaks
    // the Product's rules, and the repository's error when the insert fails. A picture is
    // handed to the image service before the record is checked.
    Product execute(const CreateProductInput &input);

private:
    std::shared_ptr<ProductRepository> products_;
    std::shared_ptr<ImageService> images_;
};

} // namespace tilva::domain
