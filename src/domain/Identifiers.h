#pragma once

#include <string>

namespace tilva::domain {

// "prod_" followed by a new version-4 UUID, for a product created here.
std::string newProductId();
// "sale_" followed by a new version-4 UUID, for a sale recorded here.
std::string newSaleId();

} // namespace tilva::domain
