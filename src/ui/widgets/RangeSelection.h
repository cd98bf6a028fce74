#pragma once

#include <QDate>

namespace tilva::ui {

// How clicks on days build a range: the first click starts it, the second ends it (on either
// side of the first; the same day twice is a range of one day), a third starts a new one.
struct RangeSelection
{
    QDate from;
    QDate to;

    void click(QDate day);
    bool isComplete() const { return from.isValid() && to.isValid(); }
    // Whether the day lies in the range, both ends included (the start alone while only it is
    // chosen).
    bool contains(QDate day) const;

    bool operator==(const RangeSelection &) const = default;
};

} // namespace tilva::ui
