#pragma once

#include "domain/SaleRepository.h"

#include <QString>

namespace tilva::ui {

// "{count} vente(s) • Total: {sum}" over the visible sales, or "{count} vente(s)" for a user
// who does not see the revenue.
QString historyHeadingLine(const domain::SaleSummary &visible, bool withTotal);

// The card shown when no sale is visible.
QString historyEmptyText(bool searching);

} // namespace tilva::ui
