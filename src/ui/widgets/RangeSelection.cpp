/*
 * Builds a day range from clicks; after a second click, from is never later than to.
 */
#include "ui/widgets/RangeSelection.h"

#include <utility>

namespace tilva::ui {

void RangeSelection::click(QDate day)
{
    if (!day.isValid())
        return;
    // An empty range and a complete one both start over here.
    if (!from.isValid() || to.isValid()) {
        from = day;
        to = QDate();
        return;
    }
    to = day;
    if (to < from)
        std::swap(from, to);
}

bool RangeSelection::contains(QDate day) const
{
    if (!from.isValid())
        return false;
    if (!to.isValid())
        return day == from;
    return day >= from && day <= to;
}

} // namespace tilva::ui
