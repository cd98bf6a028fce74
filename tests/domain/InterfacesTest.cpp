#include "domain/BusinessRepository.h"
#include "domain/CashierRepository.h"
#include "domain/ImageService.h"
#include "domain/ProductRepository.h"
#include "domain/SaleRepository.h"

#include <type_traits>

namespace tilva::domain {
namespace {

// The storage implements these contracts; the use cases hold them by reference.
template<typename I>
constexpr bool isContract()
{
    return std::is_abstract_v<
               I> && std::has_virtual_destructor_v<I> && !std::is_copy_constructible_v<I> && !std::is_copy_assignable_v<I>;
}

static_assert(isContract<ProductRepository>());
static_assert(isContract<SaleRepository>());
static_assert(isContract<CashierRepository>());
static_assert(isContract<BusinessRepository>());
static_assert(isContract<ImageService>());

} // namespace
} // namespace tilva::domain
