#pragma once

namespace tilva::domain {

// How a reception sets a product's cost: "Moyen pondéré" (the default) or "Dernier prix".
enum class CostMethod { WeightedAverage, LastPrice };

// The product's cost after receiving `quantity` at `unitCost`: the weighted average of the
// stock held and the goods received, in whole francs; the unit cost itself when the stock held
// was 0 or less (a negative stock was sold at no known cost) or for "Dernier prix".
double purchaseCost(double stockBefore, double costBefore, double quantity, double unitCost,
                    CostMethod method);

} // namespace tilva::domain
