#include "host/Commands.h"

#include "accounts/AuthState.h"
#include "accounts/HybridSessionService.h"
#include "app/Shop.h"
#include "common/Format.h"
#include "common/Time.h"
#include "documents/PrinterTarget.h"
#include "documents/ReceiptLayout.h"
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

constexpr const char *kUsage
    = "usage: tilva print ID_VENTE [--printer URI] [--width 58|80]\n"
      "       tilva print --test [--printer URI] [--width 58|80]\n"
      "URI: tcp://HÔTE:PORT (imprimante thermique réseau, port 9100 par défaut),\n"
      "     file:/dev/usb/lp0 (imprimante thermique USB) ou system:NOM (imprimante du système).\n"
      "Sans --printer ni --width, l'imprimante et le rouleau choisis dans les paramètres.\n";

struct PrintRequest
{
    bool testPage = false;
    std::string saleId;
    std::optional<std::string> printer;
    std::optional<std::string> width;
};

PrintRequest parseRequest(const QStringList &arguments)
{
    PrintRequest request;
    std::vector<std::string> positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        std::string arg = arguments[i].toStdString();
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        std::optional<std::string> *target = nullptr;
        if (arg == "--test" && !inlineValue) {
            request.testPage = true;
            continue;
        }
        if (arg == "--printer") {
            target = &request.printer;
        } else if (arg == "--width") {
            target = &request.width;
        } else if (arg.starts_with("-")) {
            throw PrintError("Option inconnue: " + arg);
        } else {
            positional.push_back(arg);
            continue;
        }
        if (*target) {
            throw PrintError("Option donnée deux fois: " + arg);
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                throw PrintError("L'option " + arg + " attend une valeur");
            }
            inlineValue = arguments[++i].toStdString();
        }
        *target = std::move(inlineValue);
    }
    if (request.testPage) {
        if (!positional.empty()) {
            throw PrintError("Argument inattendu avec --test: " + positional.front());
        }
    } else if (positional.size() != 1) {
        throw PrintError("Indiquez l'identifiant d'une vente: tilva print ID_VENTE");
    } else {
        request.saleId = positional.front();
    }
    return request;
}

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
    std::error_code ec;
    return fs::is_regular_file(database.dataDir() / "tilva.db", ec);
}

std::vector<std::string> receiptForSale(const std::string &saleId, app::Shop &shop,
                                        std::string &logo)
{
    storage::DatabaseService &database = shop.database();
    if (!databaseExists(database)) {
        throw PrintError("Base de données introuvable: "
                         + (database.dataDir() / "tilva.db").string());
    }
    const std::optional<domain::Cashier> user = sessionUser(shop);
    if (!user) {
        throw PrintError("Aucune session valide: connectez-vous dans Tilva");
    }
    const std::string businessId = user->businessId.valueOr(std::string());
    const auto sale = shop.saleRepository()->findById(saleId);
    // Another business's sale is as unknown here as it is on that shop's screens.
    if (!sale || businessId.empty() || sale->businessId().valueOr(std::string()) != businessId) {
        throw PrintError("Vente introuvable: " + saleId);
    }
    const auto business = shop.businessRepository()->getByUserId(user->id);
    logo = business ? business->logo.valueOr(std::string()) : std::string();
    return documents::textLines(ui::receiptText(*sale, business, ui::ReceiptCopy::Duplicate));
}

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

int runPrint(const app::Workspace &workspace, const QStringList &arguments)
{
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The system printers need a graphical application; a terminal has no window to show.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int argc = 1;
    char name[] = "tilva";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    try {
        const PrintRequest request = parseRequest(arguments);
        app::Shop shop(workspace);
        const documents::PrinterChoice choice = resolveChoice(request, shop.localStorage());
        std::string logo;
        const std::vector<std::string> lines = request.testPage
                                                   ? testPage(choice.width, shop)
                                                   : receiptForSale(request.saleId, shop, logo);
        ui::printing::printLines(*choice.target, choice.width, lines, logo);
        std::printf("%s %s\n", request.testPage ? "Page de test imprimée sur" : "Reçu imprimé sur",
                    choice.target->uri().c_str());
        std::fflush(stdout);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tilva print: Impression impossible: %s\n", error.what());
    }
    return 1;
}

} // namespace tilva::host
