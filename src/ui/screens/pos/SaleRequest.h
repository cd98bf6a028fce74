#pragma once

#include "domain/Cashier.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/SaleLine.h"

#include <QString>

#include <string>
#include <vector>

namespace tilva::ui {

// What the point of sale gives the sale recording: the cart's lines as they are, the method,
// no customer name, the Mobile Money number as the customer phone whatever the method (none
// when it is empty), the user as the cashier and the user's business.
domain::CreateSaleInput buildSaleInput(const std::vector<domain::SaleLine> &lines,
                                       const std::string &paymentMethod,
                                       const QString &mobileMoneyNumber,
                                       const domain::Cashier &user);

} // namespace tilva::ui
