/*
 * Builds the French texts shown above the sale list and in place of an empty one; the caller's
 * flag decides whether the total, formatted by moneyText, is added.
 */
#include "ui/screens/history/HistoryHeading.h"

#include "ui/frame/DisplayText.h"

namespace tilva::ui {

QString historyHeadingLine(const domain::SaleSummary &visible, bool withTotal)
{
    const QString count = QStringLiteral("%1 vente(s)").arg(visible.count);
    if (!withTotal)
        return count;
    return count + QStringLiteral(" • Total: ") + moneyText(visible.total);
}

QString historyEmptyText(bool searching)
{
    return searching ? QStringLiteral("Aucune vente trouvée")
                     : QStringLiteral("Aucune vente pour cette période");
}

} // namespace tilva::ui
