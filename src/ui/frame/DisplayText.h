#pragma once

#include "common/Format.h"
#include "domain/NumberText.h"

#include <QString>

namespace tilva::ui {

// An amount in francs CFA as every screen shows it ("1 500 F CFA").
inline QString moneyText(double amount)
{
    return QString::fromStdString(common::formatCurrency(amount));
}

// A quantity or a stock, without trailing zeros.
inline QString numberText(double value)
{
    return QString::fromStdString(domain::numberToText(value));
}

} // namespace tilva::ui
