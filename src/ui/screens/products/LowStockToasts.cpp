/*
 * Turns a list of low products into at most one toast per call. The memory first drops the
 * products this user already heard of today; what is left decides the form, a single product going
 * through the domain's low-stock check and several being gathered here. The object lives as a
 * named child of the toast service, which is how later calls reach the same memory.
 */
#include "ui/screens/products/LowStockToasts.h"

#include "domain/CheckLowStock.h"
#include "domain/LowStockNotifier.h"
#include "ui/frame/ToastService.h"

#include <QStringList>

#include <algorithm>
#include <memory>

namespace tilva::ui {

namespace {

const QString kName = QStringLiteral("LowStockToasts");

// The single product's warning, in the words of the low-stock check.
struct ToNotifier final : domain::LowStockNotifier
{
    explicit ToNotifier(Notifier &target)
        : target(target)
    {}
    void warning(const std::string &title, const std::string &message, int durationMs) override
    {
        target.warning(QString::fromStdString(title), QString::fromStdString(message), durationMs);
    }
    Notifier &target;
};

} // namespace

LowStockToasts &LowStockToasts::of(ToastService &toasts)
{
    // Finding the earlier object matters: a second one would start with an empty memory and repeat
    // the day's warnings.
    if (auto *kept = toasts.findChild<LowStockToasts *>(kName, Qt::FindDirectChildrenOnly))
        return *kept;
    // The constructor makes the toast service the parent, which deletes this object, and sets the
    // name searched for above.
    return *new LowStockToasts(toasts);
}

LowStockToasts::LowStockToasts(ToastService &toasts)
    : QObject(&toasts)
    , today_([] { return domain::localDay(common::now()); })
{
    setObjectName(kName);
}

std::vector<domain::Product> LowStockToasts::lowOf(const std::vector<domain::Product> &products)
{
    std::vector<domain::Product> low;
    std::copy_if(products.begin(), products.end(), std::back_inserter(low),
                 [](const domain::Product &product) { return product.isLowStock(); });
    return low;
}

void LowStockToasts::tell(const std::string &userId, const std::vector<domain::Product> &low,
                          Notifier &notifier)
{
    // The products count as told from here on, before a toast is shown.
    const std::vector<domain::Product> fresh = memory_.untold(userId, today_(), low);
    if (fresh.size() == 1) {
        // The adapter holds only a reference, so the notifier has to outlive it.
        domain::CheckLowStock(nullptr, std::make_shared<ToNotifier>(notifier)).check(fresh);
        return;
    }
    if (fresh.empty())
        return;
    QStringList names;
    // Three names at most: four products end in "et 1 autre", five in "et 2 autres".
    for (std::size_t i = 0; i < std::min<std::size_t>(fresh.size(), 3); ++i)
        names << QString::fromStdString(fresh[i].name());
    QString list = names.join(QStringLiteral(", "));
    if (fresh.size() > 3)
        list += QStringLiteral(" et %1 %2")
                    .arg(fresh.size() - 3)
                    .arg(fresh.size() == 4 ? QStringLiteral("autre") : QStringLiteral("autres"));
    notifier.warning(QStringLiteral("Stock faible"),
                     QStringLiteral("%1 produits en stock faible: %2").arg(fresh.size()).arg(list),
                     domain::CheckLowStock::kManyDurationMs);
}

} // namespace tilva::ui
