#pragma once

#include "domain/LocalDay.h"
#include "domain/Product.h"
#include "ui/screens/products/LowStockMemory.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace tilva::ui {

class Notifier;
class ToastService;

// Tells the products under the low-stock mark, each once per day and per user: the first read
// of the list names them, later reads (after an addition, after a reload of the window) only
// the products that became low since. One product is named as "Stock faible" names it; several
// are gathered into one toast.
class LowStockToasts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LowStockToasts)

public:
    // The one kept with the window's toasts, which outlive a reload of the window.
    static LowStockToasts &of(ToastService &toasts);

    // The low products of a list; plain, for the worker that read it.
    static std::vector<domain::Product> lowOf(const std::vector<domain::Product> &products);

    // Back on the GUI thread: the toast for those of `low` not told to `userId` today.
    void tell(const std::string &userId, const std::vector<domain::Product> &low,
              Notifier &notifier);

    // The day counted in: the local day of now, unless replaced.
    void setToday(std::function<domain::Day()> today) { today_ = std::move(today); }

private:
    explicit LowStockToasts(ToastService &toasts);

    LowStockMemory memory_;
    std::function<domain::Day()> today_;
};

} // namespace tilva::ui
