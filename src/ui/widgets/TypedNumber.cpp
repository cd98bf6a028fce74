/*
 * Reads typed text as a number and reports the first broken rule, checking in order emptiness,
 * form, minimum and step. The later checks rely on the earlier ones: the step is measured only for
 * a value already known to reach the minimum.
 */
#include "ui/widgets/TypedNumber.h"

#include "ui/frame/DisplayText.h"

#include <QRegularExpression>

#include <cmath>

namespace tilva::ui {

std::optional<double> parseTypedNumber(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\s*-?(\\d+([.,]\\d*)?|[.,]\\d+)\\s*$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    QString normal = text.trimmed();
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normal.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString numberInputError(const QString &text, const NumberRules &rules)
{
    if (text.trimmed().isEmpty()) {
        return rules.required ? QStringLiteral("Veuillez renseigner ce champ.") : QString();
    }
    const std::optional<double> value = parseTypedNumber(text);
    if (!value)
        return QStringLiteral("Veuillez saisir un nombre.");
    if (rules.minimum && *value < *rules.minimum) {
        return QStringLiteral("La valeur doit être supérieure ou égale à %1.")
            .arg(numberText(*rules.minimum));
    }
    if (rules.step > 0) {
        const double base = rules.minimum.value_or(0);
        const double steps = (*value - base) / rules.step;
        // The tolerance absorbs binary rounding: 0.3 / 0.1 gives 2.9999999999999996. With minimum
        // 1 and step 0.5, 2.2 lies at 2.4 steps, so the message offers 2 and 2.5.
        if (std::abs(steps - std::round(steps)) > 1e-9) {
            const double below = std::floor(steps);
            return QStringLiteral("Veuillez saisir une valeur valide. Les deux valeurs valides "
                                  "les plus proches sont %1 et %2.")
                .arg(numberText(base + below * rules.step),
                     numberText(base + (below + 1) * rules.step));
        }
    }
    return {};
}

} // namespace tilva::ui
