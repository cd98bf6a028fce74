#pragma once

#include "common/Time.h"

#include <string>
#include <string_view>

namespace tilva::documents {

// The first eight characters of a sale's id ("sale_" and the UUID's first three for a sale
// recorded here).
std::string shortSaleNumber(std::string_view saleId);

// The number with exactly one decimal, as JavaScript's toFixed(1) writes it (halves away from
// zero on the exact binary value; "-0.0" for a small negative number).
std::string fixedOneDecimal(double value);

// "HH:MM:SS" in local time.
std::string formatTimeOfDay(common::Instant instant);

} // namespace tilva::documents
