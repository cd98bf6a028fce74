/*
 * Makes record identifiers from a fixed type prefix and a UUID.
 */
#include "domain/Identifiers.h"

#include "common/Uuid.h"

namespace tilva::domain {

std::string newProductId()
{
    return "prod_" + common::uuidV4();
}

std::string newSaleId()
{
    return "sale_" + common::uuidV4();
}

} // namespace tilva::domain
