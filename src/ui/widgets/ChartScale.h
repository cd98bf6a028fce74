#pragma once

#include <QString>

#include <vector>

namespace tilva::ui {

// A value axis with round steps (1, 2, 2.5 or 5 times a power of ten, never below 1) that
// holds 0 and every value between `low` and `high`; without values it reads 0 to 1.
struct ChartScale
{
    double low = 0;
    double high = 1;
    double step = 1;

    std::vector<double> ticks() const;
    bool operator==(const ChartScale &) const = default;
};

// About `intervals` steps between the lowest and the highest value (0 included).
ChartScale chartScaleFor(double lowest, double highest, int intervals = 4);

// A tick's text, short and in French: "0", "750", "2,5 k", "12 k", "1,2 M".
QString axisLabel(double value);

} // namespace tilva::ui
