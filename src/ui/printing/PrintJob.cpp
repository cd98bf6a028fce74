/*
 * Prints lines in one blocking call, or runs that same call in the background with the outcome
 * shown as a toast. The blocking call settles on a printer, refuses when there is none and hands
 * the lines to printLines. The background path builds the lines and the logo first, then makes the
 * blocking call, so an exception from either step leads to the same failure toast.
 */
#include "ui/printing/PrintJob.h"

#include "storage/LocalStorage.h"
#include "ui/frame/Background.h"
#include "ui/frame/ToastService.h"
#include "ui/printing/ReceiptPrinter.h"

namespace tilva::ui::printing {

namespace {

constexpr const char *kFailureTitle = "Impression impossible";

} // namespace

void PrintJob::printNow(const storage::LocalStorage &store, const std::vector<std::string> &lines,
                        const std::optional<documents::PrinterChoice> &choice,
                        const std::string &logo)
{
    // A given choice wins, and the store is then not read.
    const documents::PrinterChoice chosen = choice
                                                ? *choice
                                                : documents::PrinterChoice::fromStoredText(
                                                    store.get(storage::LocalStorage::Key::Printer));
    // A choice can exist without a target, so this check must come before the dereference below.
    if (!chosen.target) {
        throw documents::PrintError(
            "Aucune imprimante n'est choisie: choisissez-la dans les paramètres, section "
            "« Imprimante »");
    }
    printLines(*chosen.target, chosen.width, lines, logo);
}

void PrintJob::start(QObject *guard, ToastService &toasts, storage::LocalStorage store,
                     LinesFn lines, const QString &successTitle,
                     std::optional<documents::PrinterChoice> choice, DoneFn done, LogoFn logo)
{
    Notifier notifier(toasts);
    // Shared by both outcomes: success passes nullopt, which skips the error toast and leaves just
    // the call to `done`.
    auto finish = [notifier, done](const std::optional<std::string> &error) mutable {
        if (error) {
            notifier.error(QString::fromUtf8(kFailureTitle), QString::fromStdString(*error));
        }
        if (done) {
            done(error);
        }
    };
    Background::run(
        guard,
        [store = std::move(store), lines = std::move(lines), choice = std::move(choice),
         logo = std::move(logo)] {
            const std::vector<std::string> text = lines();
            // An empty logo function would throw if called, hence the test; `lines` has no such
            // test and must be set.
            printNow(store, text, choice, logo ? logo() : std::string());
        },
        [finish, notifier, successTitle]() mutable {
            notifier.success(successTitle);
            finish(std::nullopt);
        },
        [finish](const QString &message) mutable { finish(message.toStdString()); });
}

} // namespace tilva::ui::printing
