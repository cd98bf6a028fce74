/*
 * Works out the cost a product carries after one delivery, rounded to a whole number.
 */
#include "domain/PurchaseCost.h"

#include <cmath>

namespace tilva::domain {

double purchaseCost(double stockBefore, double costBefore, double quantity, double unitCost,
                    CostMethod method)
{
    // The last test keeps the division below from a zero or negative divisor.
    if (method == CostMethod::LastPrice || stockBefore <= 0 || stockBefore + quantity <= 0) {
        return std::round(unitCost);
    }
    // 10 held at 100 plus 5 at 130 give 1650 / 15 = 110.
    return std::round((stockBefore * costBefore + quantity * unitCost) / (stockBefore + quantity));
}

} // namespace tilva::domain
