#pragma once

#include "domain/Sale.h"
#include "domain/SaleRepository.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace tilva::host {

// Several sales of the business answer to the reference typed; the message says so, in French.
class AmbiguousReferenceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The business's sale that a person names as the screens and receipts show it: its id in any
// case, with or without a leading '#', or the last 12 characters of its id (the reference the
// screens show) when exactly one sale of the business ends with them. Another business's sale
// is never found. Throws AmbiguousReferenceError when the 12 characters fit several sales.
std::optional<domain::Sale> findSaleByReference(domain::SaleRepository &sales,
                                                const std::string &businessId,
                                                const std::string &typed);

} // namespace tilva::host
