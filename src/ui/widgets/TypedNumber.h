#pragma once

#include <QString>

#include <optional>

namespace tilva::ui {

// The number typed in a number field: digits with "." or "," as the decimal mark, an optional
// leading minus. None when the text is empty or is not such a number.
std::optional<double> parseTypedNumber(const QString &text);

// The rules of a number field as a form checks them before it is submitted.
struct NumberRules
{
    bool required = false;
    std::optional<double> minimum{};
    // Valid values are minimum (or 0) + k × step; 0 accepts any number.
    double step = 0;
};

// The French message of the first rule the text breaks, or an empty text: a required field
// left empty, a text that is not a number, a value under the minimum, a value off the step.
QString numberInputError(const QString &text, const NumberRules &rules);

} // namespace tilva::ui
