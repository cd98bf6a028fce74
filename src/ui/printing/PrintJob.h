#pragma once

#include "documents/PrinterTarget.h"
#include "storage/LocalStorage.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tilva::ui {
class ToastService;
}

namespace tilva::ui::printing {

// A print started from a screen: on a worker, the lines are built (they may read the
// database), the printer chosen in the settings is read and the lines printed; back on the
// GUI thread, a toast tells the outcome: "Impression impossible" with the reason on failure.
// Nothing else is touched, so a failed print never undoes what was recorded before it.
class PrintJob final
{
public:
    using LinesFn = std::function<std::vector<std::string>()>;
    using DoneFn = std::function<void(const std::optional<std::string> &error)>;
    // The shop's stored logo (a data: URL; empty for none), read on the worker with the lines.
    using LogoFn = std::function<std::string()>;

    PrintJob() = delete;

    // `choice` replaces the stored one (the settings' test before saving). `done` follows the
    // toast, for the caller's own state. The stored choice is read from `store`. `logo`, when
    // given, puts the shop's logo on top of the lines.
    static void start(QObject *guard, ToastService &toasts, storage::LocalStorage store,
                      LinesFn lines, const QString &successTitle,
                      std::optional<documents::PrinterChoice> choice = std::nullopt,
                      DoneFn done = {}, LogoFn logo = {});

    // Blocking: the stored choice, or `choice`, and the lines printed under the stored logo
    // (a data: URL; empty for none). Throws PrintError.
    static void printNow(const storage::LocalStorage &store, const std::vector<std::string> &lines,
                         const std::optional<documents::PrinterChoice> &choice = std::nullopt,
                         const std::string &logo = {});
};

} // namespace tilva::ui::printing
