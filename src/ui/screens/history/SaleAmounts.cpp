#include "ui/screens/history/SaleAmounts.h"

#include <cmath>

namespace tilva::ui {

double lineAmount(const domain::SaleLine &line)
{
    if (!std::isnan(line.subtotal))
        return line.subtotal;
    return line.quantity * (std::isnan(line.unitPrice) ? 0.0 : line.unitPrice);
}

double shownAmount(const domain::Sale &sale)
{
    // A total that is not a number counts as missing, as 0 does.
    if (sale.total().hasValue() && *sale.total() != 0 && !std::isnan(*sale.total()))
        return *sale.total();
    double sum = 0;
    for (const domain::SaleLine &line : sale.items())
        sum += lineAmount(line);
    return sum;
}

} // namespace tilva::ui
