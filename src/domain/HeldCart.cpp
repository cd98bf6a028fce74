/*
 * Adds up a held cart from its lines: the subtotals as stored, and the quantities, fractions
 * included.
 */
#include "domain/HeldCart.h"

namespace tilva::domain {

double HeldCart::total() const
{
    double sum = 0;
    for (const SaleLine &line : items)
        sum += line.subtotal;
    return sum;
}

double HeldCart::articles() const
{
    double sum = 0;
    for (const SaleLine &line : items)
        sum += line.quantity;
    return sum;
}

} // namespace tilva::domain
