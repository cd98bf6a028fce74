#include "host/Commands.h"

#include "accounts/AuthState.h"
#include "accounts/HybridSessionService.h"
#include "app/Shop.h"
#include "common/Logger.h"
#include "common/Time.h"
#include "documents/DocumentError.h"
#include "documents/ExcelExports.h"
#include "documents/PdfExports.h"
#include "storage/DatabaseService.h"
#include "storage/ReadError.h"

#include <QString>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::host {

namespace {

namespace fs = std::filesystem;
using common::Instant;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char *kUsage
    = "usage: tilva export products [--business ID]\n"
      "       tilva export sales --from DATE --to DATE [--business ID]\n"
      "       tilva export sale ID_VENTE [--format pdf|xlsx] [--business ID]\n"
      "       tilva export report --from DATE --to DATE [--business ID]\n"
      "DATE en ISO-8601 (2026-03-01, 2026-03-01T08:00, 2026-03-01T08:00:00Z); une date seule\n"
      "couvre toute la journée locale. Sans --business, le commerce est celui de la session\n"
      "ouverte dans Tilva. Le fichier est écrit dans le dossier de téléchargement et son\n"
      "chemin affiché.\n";

// Bad command line: reported with the usage, exit code 2.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Anything else that stops the export: exit code 1.
class ExportFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class Kind { Products, Sales, Sale, Report };
enum class Format { Pdf, Xlsx };

// Filled by parseRequest() once the options fit the kind. saleId is set only for Sale, from and to
// only for Sales and Report, and an unset business means the one of the session.
struct ExportRequest
{
    Kind kind = Kind::Products;
    std::string kindName;
    Format format = Format::Xlsx;
    std::string saleId;
    Instant from{};
    Instant to{};
    std::optional<std::string> business;
};

enum class DayEnd { Start, End };

// A date alone is a whole local day: its first millisecond for --from, its last for --to.
Instant parseDateOption(const std::string &option, const std::string &text, DayEnd end)
{
    const std::optional<Instant> parsed = common::tryParseIso(text);
    if (!parsed) {
        throw UsageError("Date invalide pour " + option + ": " + text
                         + " (attendu AAAA-MM-JJ ou AAAA-MM-JJTHH:MM[:SS][Z])");
    }
    // Ten characters is a date alone, such as 2026-03-01. Longer text names a moment and is used
    // unchanged, so --to 2026-03-01T08:00 ends at 08:00 and not at the end of that day.
    if (text.size() != 10) {
        return *parsed;
    }
    // The written year, month and day are recovered by flooring to the UTC day, then rebuilt in
    // local time. With --to, 2026-03-01 becomes 23:59:59.999 local on that day.
    const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(*parsed)};
    const int y = static_cast<int>(day.year());
    const int m = static_cast<int>(static_cast<unsigned>(day.month()));
    const int d = static_cast<int>(static_cast<unsigned>(day.day()));
    return end == DayEnd::Start ? common::fromLocal(y, m, d)
                                : common::fromLocal(y, m, d, 23, 59, 59, 999);
}

Format parseFormat(const std::string &text)
{
    if (text == "pdf") {
        return Format::Pdf;
    }
    if (text == "xlsx") {
        return Format::Xlsx;
    }
    throw UsageError("Format inconnu: " + text + " (pdf ou xlsx)");
}

// An option's value: given at most once, and never empty.
std::optional<std::string> optionValue(const CommandArguments &args, const char *name)
{
    const std::optional<QString> value = args.value(QString::fromLatin1(name));
    if (!value) {
        return std::nullopt;
    }
    if (value->isEmpty()) {
        throw UsageError(std::string("L'option --") + name + " attend une valeur");
    }
    return value->toStdString();
}

ExportRequest readRequest(const CommandArguments &args)
{
    if (args.error) {
        throw UsageError(argumentErrorText(*args.error).toStdString());
    }
    if (args.positional.isEmpty()) {
        throw UsageError("Indiquez ce qu'il faut exporter: products, sales, sale ou report");
    }
    ExportRequest request;
    request.kindName = args.positional.front().toStdString();
    if (request.kindName == "products") {
        request.kind = Kind::Products;
    } else if (request.kindName == "sales") {
        request.kind = Kind::Sales;
    } else if (request.kindName == "sale") {
        request.kind = Kind::Sale;
    } else if (request.kindName == "report") {
        request.kind = Kind::Report;
    } else {
        throw UsageError("Export inconnu: " + request.kindName);
    }

    request.business = optionValue(args, "business");
    const std::optional<std::string> from = optionValue(args, "from");
    const std::optional<std::string> to = optionValue(args, "to");
    const std::optional<std::string> format = optionValue(args, "format");
    std::vector<std::string> positional;
    for (const QString &arg : args.positional.mid(1)) {
        positional.push_back(arg.toStdString());
    }

    const bool ranged = request.kind == Kind::Sales || request.kind == Kind::Report;
    if (ranged) {
        if (!from || !to) {
            throw UsageError("Les options --from et --to sont obligatoires pour « "
                             + request.kindName + " »");
        }
        request.from = parseDateOption("--from", *from, DayEnd::Start);
        request.to = parseDateOption("--to", *to, DayEnd::End);
        if (request.from > request.to) {
            throw UsageError("La date de début (--from) est postérieure à la date de fin (--to)");
        }
    } else if (from || to) {
        throw UsageError("Les options --from et --to ne s'appliquent pas à « " + request.kindName
                         + " »");
    }

    if (request.kind == Kind::Sale) {
        if (positional.size() != 1) {
            throw UsageError("Indiquez l'identifiant d'une vente: tilva export sale ID_VENTE");
        }
        request.saleId = positional.front();
    } else if (!positional.empty()) {
        throw UsageError("Argument inattendu: " + positional.front());
    }

    // The sale is the only export with two forms; each other one has a single document type.
    const Format natural
        = request.kind == Kind::Sale || request.kind == Kind::Report ? Format::Pdf : Format::Xlsx;
    request.format = format ? parseFormat(*format) : natural;
    if (request.kind != Kind::Sale && request.format != natural) {
        throw UsageError("Format non disponible pour « " + request.kindName + " »: " + *format
                         + " (seul " + (natural == Format::Pdf ? "pdf" : "xlsx") + " existe)");
    }
    return request;
}

// Whether a login is stored, read before anything else watches the log: a store that cannot
// be read counts as no session, not as a failed export.
struct StoredSession
{
    bool present = false;
    bool valid = false;
};

StoredSession readStoredSession(const accounts::HybridSessionService &sessions)
{
    StoredSession stored;
    stored.present = sessions.getSession().has_value();
    // The store's own rule: an expired record is removed here, as the application does.
    stored.valid = sessions.getValidSession().has_value();
    return stored;
}

// Repository reads log their failures and answer empty lists; an export built on such a
// read would look complete while missing rows, so any error logged during the run stops it.
class LoggedErrors
{
    // Compared with the start of the formatted line, level tag included, so it must stay identical
    // to what the logger prints for a skipped row. Otherwise one damaged row would stop the whole
    // export.
    static constexpr std::string_view kSkippedRow = "[ERROR] Ligne illisible ignorée";

public:
    LoggedErrors()
    {
        // The sink captures this, which is why the class can't be copied and why the destructor
        // replaces the sink before the object goes away.
        common::logger().setSink([this](common::LogLevel level, const std::string &line) {
            // A damaged row is left out of the list with its own line, as on the screens;
            // only a read that failed as a whole stops the export.
            if (level == common::LogLevel::Error && !line.starts_with(kSkippedRow)) {
                ++count_;
            }
            std::fprintf(stderr, "%s\n", line.c_str());
        });
    }
    ~LoggedErrors() { common::logger().setSink({}); }
    LoggedErrors(const LoggedErrors &) = delete;
    LoggedErrors &operator=(const LoggedErrors &) = delete;

    // The count is never reset, so a check covers every read since construction. Several reads can
    // therefore share one call placed after the last of them.
    void check() const
    {
        if (count_ > 0) {
            throw ExportFailure("Lecture de la base de données impossible: rien n'a été exporté");
        }
    }

private:
    std::atomic<int> count_{0};
};

void openDatabase(storage::DatabaseService &database)
{
    const fs::path file = database.dataDir() / "tilva.db";
    std::error_code ec;
    // Tested before ready() so that a missing file gets its own message. With the error_code
    // overload, a path that can't be examined also counts as missing instead of throwing a
    // filesystem error.
    if (!fs::is_regular_file(file, ec)) {
        throw ExportFailure("Base de données introuvable: " + file.string());
    }
    try {
        database.ready();
    } catch (const std::exception &error) {
        throw ExportFailure("Impossible d'ouvrir la base de données " + file.string() + ": "
                            + error.what());
    }
}

// resolveScope() never returns an empty businessId. shop stays unset when there is no session user
// or when the export is for another business.
struct Scope
{
    std::string businessId;
    std::optional<domain::Business> shop;
};

// Whether an account, a product or a sale of this data folder belongs to the business scope.
bool scopeIsKnown(const std::string &businessId, app::Shop &shop)
{
    return !shop.cashierRepository()->findByBusinessId(businessId).empty()
           || shop.saleRepository()->count(businessId) > 0
           || shop.productRepository()->count(businessId) > 0;
}

// Whose records to export, and the shop details the sales history would print: those of the
// business the session's user owns, when the export is for the session's business.
Scope resolveScope(const ExportRequest &request, const StoredSession &stored,
                   const LoggedErrors &errors, app::Shop &shop)
{
    if (!request.business && !stored.present) {
        throw ExportFailure("Aucune session: connectez-vous dans Tilva ou indiquez --business ID");
    }
    if (!request.business && !stored.valid) {
        throw ExportFailure(
            "Session expirée: reconnectez-vous dans Tilva ou indiquez --business ID");
    }

    openDatabase(shop.database());
    std::optional<domain::Cashier> user;
    if (stored.valid) {
        // The application's own check: the account must still exist, and its business is the
        // one stored now, not the copy inside the session record.
        accounts::AuthState auth(shop.authService());
        auth.checkAuth();
        errors.check();
        user = auth.user();
    }
    if (!request.business && !user) {
        throw ExportFailure("Session invalide: l'utilisateur n'existe plus; reconnectez-vous "
                            "dans Tilva ou indiquez --business ID");
    }
    const std::string userBusiness = user ? user->businessId.valueOr(std::string()) : "";
    if (!request.business && userBusiness.empty()) {
        throw ExportFailure("Le compte de la session n'a pas de commerce: indiquez --business ID");
    }

    Scope scope;
    scope.businessId = request.business.value_or(userBusiness);
    // A scope no record holds is a mistyped one: an empty workbook would hide it.
    if (request.business && scope.businessId != userBusiness
        && !scopeIsKnown(scope.businessId, shop)) {
        errors.check();
        throw ExportFailure("Entreprise inconnue: " + scope.businessId);
    }
    if (user && scope.businessId == userBusiness) {
        scope.shop = shop.businessRepository()->getByUserId(user->id);
    }
    return scope;
}

// The spreadsheet library prints its own failures on standard error, naming the hidden file
// an export is first written to; the command reports every failure itself, in French. While a
// document is written, standard error goes to a scratch file, and only the logger's warnings
// (the one kind of line the writing logs) are passed on.
class LibraryChatterFilter
{
public:
    LibraryChatterFilter()
    {
        // Text still buffered belongs to the real standard error, so it is flushed before the
        // descriptor changes.
        std::fflush(stderr);
        scratch_ = std::tmpfile();
        saved_ = scratch_ ? ::dup(STDERR_FILENO) : -1;
        // If there is no scratch file, or a descriptor call fails, the filter steps aside: saved_
        // ends at -1 and output keeps going to the usual place.
        if (saved_ < 0 || ::dup2(::fileno(scratch_), STDERR_FILENO) < 0) {
            restore();
        }
    }
    ~LibraryChatterFilter()
    {
        // Comes before the replay below; otherwise the warnings passed on would be written back
        // into the scratch file.
        restore();
        if (!scratch_) {
            return;
        }
        // The duplicated descriptor shares its file offset with scratch_, so after the writing the
        // position is at the end.
        std::rewind(scratch_);
        char line[4096];
        while (std::fgets(line, sizeof line, scratch_)) {
            if (std::string_view(line).starts_with("[WARN] ")) {
                std::fputs(line, stderr);
            }
        }
        std::fclose(scratch_);
    }
    LibraryChatterFilter(const LibraryChatterFilter &) = delete;
    LibraryChatterFilter &operator=(const LibraryChatterFilter &) = delete;

private:
    // Can be called twice: saved_ goes back to -1 after the first call, so the destructor does
    // nothing more when the constructor has already undone the redirection.
    void restore()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
    }

    std::FILE *scratch_ = nullptr;
    int saved_ = -1;
};

fs::path runRequest(const ExportRequest &request, const StoredSession &stored,
                    const LoggedErrors &errors, app::Shop &shop)
{
    const Scope scope = resolveScope(request, stored, errors, shop);
    domain::ProductRepository &productRepository = *shop.productRepository();
    domain::SaleRepository &saleRepository = *shop.saleRepository();
    const fs::path &folder = shop.workspace().downloadDir;

    switch (request.kind) {
    case Kind::Products: {
        const auto products = productRepository.findAll(scope.businessId);
        errors.check();
        const LibraryChatterFilter quiet;
        return documents::exportProductsExcel(folder, products);
    }
    case Kind::Sales: {
        const auto sales
            = saleRepository.findByDateRange(request.from, request.to, scope.businessId);
        const auto products = productRepository.findAll(scope.businessId);
        // Refunds count on their own dates, whatever the dates of their sales.
        const auto refunds
            = shop.refundRepository()->findByDateRange(scope.businessId, request.from, request.to);
        errors.check();
        const LibraryChatterFilter quiet;
        return documents::exportSalesExcel(folder, sales, products, {}, refunds);
    }
    case Kind::Report: {
        const auto sales
            = saleRepository.findByDateRange(request.from, request.to, scope.businessId);
        const auto products = productRepository.findAll(scope.businessId);
        const auto refunds
            = shop.refundRepository()->findByDateRange(scope.businessId, request.from, request.to);
        errors.check();
        const LibraryChatterFilter quiet;
        return documents::exportSalesReportPDF(folder, sales, products, request.from, request.to,
                                               scope.shop, refunds);
    }
    case Kind::Sale: {
        const auto sale = saleRepository.findById(request.saleId);
        errors.check();
        // Another business's sale is as unknown here as it is on that shop's screens.
        if (!sale || sale->businessId().valueOr(std::string()) != scope.businessId) {
            throw ExportFailure("Vente introuvable: " + request.saleId);
        }
        const auto products = productRepository.findAll(scope.businessId);
        errors.check();
        const LibraryChatterFilter quiet;
        return request.format == Format::Pdf
                   ? documents::exportReceiptPDF(folder, *sale, products, scope.shop)
                   : documents::exportSaleDetailsExcel(folder, *sale, products);
    }
    }
    throw ExportFailure("Export inconnu");
}

void printError(const std::string &message)
{
    std::fprintf(stderr, "tilva export: %s\n", message.c_str());
}

} // namespace

int runExport(const app::Workspace &workspace, const CommandArguments &arguments)
{
    if (arguments.helpAsked) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    ExportRequest request;
    try {
        request = readRequest(arguments);
    } catch (const UsageError &error) {
        printError(error.what());
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // Closed cleanly with the scope whatever the outcome, so no journal is left behind.
    app::Shop shop(workspace);
    try {
        const StoredSession stored = readStoredSession(shop.authService().sessions());
        const LoggedErrors errors;
        const fs::path written = runRequest(request, stored, errors, shop);
        std::error_code ec;
        const fs::path shown = fs::absolute(written, ec);
        std::printf("%s\n", (ec ? written : shown).string().c_str());
        std::fflush(stdout);
        return 0;
    } catch (const ExportFailure &error) {
        printError(error.what());
    } catch (const documents::DocumentError &error) {
        printError(error.what());
    } catch (const storage::ReadError &) {
        // Its cause is in the log already.
        printError("Lecture de la base de données impossible: rien n'a été exporté");
    } catch (const std::exception &error) {
        printError(std::string("Échec de l'export: ") + error.what());
    }
    return kExitFailure;
}

} // namespace tilva::host
