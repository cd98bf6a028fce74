/*
 * Turns the extremes of some data into an axis with round bounds and a round step, from which
 * ticks lists the values, while axisLabel writes one value as short text.
 */
#include "ui/widgets/ChartScale.h"

#include <algorithm>
#include <cmath>

namespace tilva::ui {

namespace {

// `raw` must be above 0 for the logarithm. 232.5 has magnitude 100 and passes 100 and 200, so it
// gives 250; the tolerance keeps a rounding error from pushing 200 up to 250.
double niceStep(double raw)
{
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
        if (raw <= factor * magnitude * (1 + 1e-9))
            return factor * magnitude;
    }
    return 10 * magnitude;
}

QString compact(double value, double unit, const char *suffix)
{
    const double scaled = value / unit;
    // One decimal at most, with the French decimal comma.
    QString text = QString::number(std::round(scaled * 10) / 10, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text.replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char(' ')
           + QLatin1String(suffix);
}

} // namespace

std::vector<double> ChartScale::ticks() const
{
    std::vector<double> values;
    // Rounded, since a quotient a hair under a whole number would lose the last tick if truncated.
    const int count = static_cast<int>(std::llround((high - low) / step));
    for (int i = 0; i <= count; ++i)
        values.push_back(low + i * step);
    return values;
}

ChartScale chartScaleFor(double lowest, double highest, int intervals)
{
    double lo = std::min(0.0, std::isfinite(lowest) ? lowest : 0.0);
    double hi = std::max(0.0, std::isfinite(highest) ? highest : 0.0);
    // Without any spread, 1 keeps the span above 0, as niceStep needs.
    if (hi - lo <= 0)
        hi = 1;
    // Amounts are whole francs and the labels round to them: a finer step would repeat labels.
    const double step = std::max(1.0, niceStep((hi - lo) / std::max(1, intervals)));
    // 0 to 930 in 4 intervals gives step 250 and high 1000; the 1e-9 spares a bound already on a
    // multiple an extra step.
    return {std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step, step};
}

QString axisLabel(double value)
{
    const double magnitude = std::abs(value);
    if (magnitude >= 1e6)
        return compact(value, 1e6, "M");
    if (magnitude >= 1e3)
        return compact(value, 1e3, "k");
    return QString::number(std::round(value));
}

} // namespace tilva::ui
