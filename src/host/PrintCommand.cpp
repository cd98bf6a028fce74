/*
 * Prints a sale's receipt, a refund slip, a Z report or a test page from the terminal. runPrint
 * turns the arguments into a PrintRequest, opens the shop, settles the printer and roll width,
 * builds the text lines and hands them to printLines. The helpers report failure by throwing, and
 * the one catch in runPrint turns a std::exception into a line on standard error and exit code 1.
 * The request is read before the shop is opened, so a malformed command line fails without
 * reaching the data.
 */
#include "host/Commands.h"

#include "accounts/AuthState.h"
#include "accounts/HybridSessionService.h"
#include "app/Shop.h"
#include "common/Format.h"
#include "common/Time.h"
#include "documents/PrinterTarget.h"
#include "documents/ReceiptLayout.h"
#include "documents/RefundSlip.h"
#include "host/SaleReference.h"
#include "host/ZReprint.h"
#include "storage/DatabaseService.h"
#include "storage/LocalStorage.h"
#include "ui/printing/ReceiptPrinter.h"
#include "ui/screens/history/ReceiptText.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilva::host {

namespace {

namespace fs = std::filesystem;
using documents::PrintError;

// The first two forms take the same path through readRequest: a sale and a refund are told apart
// only later, in receiptForSale.
constexpr const char *kUsage
    = "usage: tilva print ID_VENTE [--printer URI] [--width 58|80]\n"
      "       tilva print N°_AVOIR [--printer URI] [--width 58|80]\n"
      "       tilva print --test [--printer URI] [--width 58|80]\n"
      "       tilva print --z N [--printer URI] [--width 58|80]\n"
      "URI: tcp://HÔTE:PORT (imprimante thermique réseau, port 9100 par défaut),\n"
      "     file:/dev/usb/lp0 (imprimante thermique USB) ou system:NOM (imprimante du système).\n"
      "Sans --printer ni --width, l'imprimante et le rouleau choisis dans les paramètres.\n";

// Describes one of three jobs: the test page, a Z, or the reference in saleId, which may name a
// sale or a refund. readRequest leaves saleId empty for the first two.
struct PrintRequest
{
    bool testPage = false;
    std::string saleId;
    // The Z to print again.
    std::optional<std::string> z;
    // Unset means that the stored setting stands; resolveChoice replaces only what was given.
    std::optional<std::string> printer;
    std::optional<std::string> width;
};

PrintRequest readRequest(const CommandArguments &args)
{
    if (args.error) {
        throw PrintError(argumentErrorText(*args.error).toStdString());
    }
    PrintRequest request;
    request.testPage = args.isSet(QStringLiteral("test"));
    if (const auto printer = args.value(QStringLiteral("printer"))) {
        request.printer = printer->toStdString();
    }
    if (const auto width = args.value(QStringLiteral("width"))) {
        request.width = width->toStdString();
    }
    if (const auto z = args.value(QStringLiteral("z"))) {
        request.z = z->toStdString();
        // Both "--z 12 --test" and "--z 12 ABC" are refused. The return below then skips the
        // positional check, which would otherwise demand a sale reference.
        if (request.testPage || !args.positional.isEmpty()) {
            throw PrintError("--z s'emploie seul: tilva print --z N");
        }
        return request;
    }
    if (request.testPage) {
        if (!args.positional.isEmpty()) {
            throw PrintError("Argument inattendu avec --test: "
                             + args.positional.front().toStdString());
        }
    } else if (args.positional.size() != 1) {
        // Reached with no reference as well as with two or more.
        throw PrintError("Indiquez l'identifiant d'une vente: tilva print ID_VENTE");
    } else {
        request.saleId = args.positional.front().toStdString();
    }
    return request;
}

// Starts from the stored choice and lays the command line over it field by field, so "--width 58"
// alone keeps the stored printer.
documents::PrinterChoice resolveChoice(const PrintRequest &request,
                                       const storage::LocalStorage &store)
{
    documents::PrinterChoice choice
        = documents::PrinterChoice::fromStoredText(store.get(storage::LocalStorage::Key::Printer));
    if (request.printer) {
        choice.target = documents::PrinterTarget::parse(*request.printer);
    }
    if (request.width) {
        choice.width = documents::parseRollWidth(*request.width);
    }
    // Tested after the override, so --printer is enough where no printer is stored. Past this
    // point target is set, and runPrint dereferences it without another test.
    if (!choice.target) {
        throw PrintError("Aucune imprimante n'est choisie: choisissez-la dans les paramètres de "
                         "Tilva ou indiquez --printer URI");
    }
    return choice;
}

// The session's user as the application checks it: the account still exists, and its stored
// business is the one that counts.
std::optional<domain::Cashier> sessionUser(app::Shop &shop)
{
    if (!shop.authService().sessions().getValidSession()) {
        return std::nullopt;
    }
    accounts::AuthState auth(shop.authService());
    auth.checkAuth();
    return auth.user();
}

bool databaseExists(const storage::DatabaseService &database)
{
    // The error_code overload answers false when the path cannot be examined, where the other
    // overload would throw.
    std::error_code ec;
    return fs::is_regular_file(database.dataDir() / "tilva.db", ec);
}

// Tries the reference as a refund number first, then as a sale. The caller passes slip as false,
// and only the refund branch sets it. An ambiguous sale reference leaves here as the exception
// from findSaleByReference.
std::vector<std::string> receiptForSale(const std::string &saleId, app::Shop &shop,
                                        std::string &logo, bool &slip)
{
    storage::DatabaseService &database = shop.database();
    // Comes before the session check, so a missing tilva.db is reported as such and not as a
    // missing login.
    if (!databaseExists(database)) {
        throw PrintError("Base de données introuvable: "
                         + (database.dataDir() / "tilva.db").string());
    }
    const std::optional<domain::Cashier> user = sessionUser(shop);
    if (!user) {
        throw PrintError("Aucune session valide: connectez-vous dans Tilva");
    }
    // A user without a business gets the empty string, which both lookups below refuse, so records
    // stored without a business cannot match it. Another business's refund number falls through to
    // the sale search.
    const std::string businessId = user->businessId.valueOr(std::string());
    // A refund's number ("C1-AV-000007") prints its slip, again, as a duplicate.
    if (const auto refund = shop.refundRepository()->findByNumber(saleId);
        refund && !businessId.empty() && refund->fields().businessId == businessId) {
        const auto business = shop.businessRepository()->getByUserId(user->id);
        logo = business ? business->logo.valueOr(std::string()) : std::string();
        slip = true;
        return documents::textLines(
            documents::refundSlipText(documents::refundSlipOf(*refund, *shop.saleRepository(),
                                                              *shop.cashierRepository(), true),
                                      business));
    }
    // Another business's sale is as unknown here as it is on that shop's screens.
    const auto sale = businessId.empty()
                          ? std::nullopt
                          : findSaleByReference(*shop.saleRepository(), businessId, saleId);
    if (!sale) {
        throw PrintError("Vente introuvable: " + saleId);
    }
    const auto business = shop.businessRepository()->getByUserId(user->id);
    logo = business ? business->logo.valueOr(std::string()) : std::string();
    return documents::textLines(ui::receiptText(*sale, business, ui::ReceiptCopy::Duplicate));
}

// Needs neither a database nor a session: whichever step fails, the shop name stays empty and the
// page is still laid out.
std::vector<std::string> testPage(documents::RollWidth width, app::Shop &shop)
{
    std::string shopName;
    if (databaseExists(shop.database())) {
        if (const auto user = sessionUser(shop)) {
            if (const auto business = shop.businessRepository()->getByUserId(user->id)) {
                shopName = business->name.valueOr(std::string());
            }
        }
    }
    return documents::testPageLines(shopName, width, common::formatDate(common::now()));
}

} // namespace

int runPrint(const app::Workspace &workspace, const CommandArguments &arguments)
{
    // Answered before the Qt application and the shop exist, and before readRequest looks at
    // args.error.
    if (arguments.helpAsked) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The system printers need a graphical application; a terminal has no window to show.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Must precede the QGuiApplication, whose constructor picks the platform plugin. A
        // platform already set in the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt keeps references to argc and argv, so they are declared before app in order to outlive
    // it. It sees only a program name, not the print arguments.
    int argc = 1;
    char name[] = "tilva";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    try {
        const PrintRequest request = readRequest(arguments);
        app::Shop shop(workspace);
        const documents::PrinterChoice choice = resolveChoice(request, shop.localStorage());
        std::string logo;
        // The report text is laid out for the column count of the chosen roll, so the width must
        // be resolved first. Nothing fills logo on this path.
        if (request.z) {
            const documents::CashReportInput report = zReprint(shop, *request.z);
            ui::printing::printLines(*choice.target, choice.width,
                                     documents::textLines(documents::cashReportText(
                                         report, documents::rollColumns(choice.width))),
                                     logo);
            std::printf("Rapport Z imprimé sur %s\n", choice.target->uri().c_str());
            // Sends the message out before the return destroys the shop and then the application.
            std::fflush(stdout);
            return 0;
        }
        bool slip = false;
        // testPage touches neither logo nor slip; receiptForSale fills them, so both are read only
        // after this statement.
        const std::vector<std::string> lines
            = request.testPage ? testPage(choice.width, shop)
                               : receiptForSale(request.saleId, shop, logo, slip);
        ui::printing::printLines(*choice.target, choice.width, lines, logo);
        std::printf("%s %s\n",
                    request.testPage ? "Page de test imprimée sur"
                    : slip           ? "Avoir imprimé sur"
                                     : "Reçu imprimé sur",
                    choice.target->uri().c_str());
        std::fflush(stdout);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tilva print: Impression impossible: %s\n", error.what());
    }
    return 1;
}

} // namespace tilva::host
