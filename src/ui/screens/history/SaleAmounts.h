#pragma once

#include "domain/Sale.h"
#include "domain/SaleLine.h"

namespace tilva::ui {

// What a line adds to its sale: its subtotal, or quantity × unit price for a line without one
// (a missing unit price counting as 0).
double lineAmount(const domain::SaleLine &line);

// The amount a sale shows: its total, or, when that is missing or 0, the sum of its lines'
// amounts. The heading's sum, by contrast, adds the totals as they are.
double shownAmount(const domain::Sale &sale);

} // namespace tilva::ui
