/*
 * Writes one Z report of this till: the arguments the host has already read are checked, the
 * report is rebuilt from the shop by its number, then printed as text or saved as a PDF whose path
 * is printed. The exit code is 0 for success or help, 2 for wrong usage and 1 when producing the
 * report throws.
 */
#include "host/Commands.h"

#include "app/Shop.h"
#include "documents/CashReport.h"
#include "host/ZReprint.h"

#include <cstdio>
#include <exception>
#include <string>

namespace tilva::host {

namespace {

constexpr const char *kUsage
    = "usage: tilva cash-report Z_NUMBER [--format pdf|text]\n"
      "Écrit le rapport Z de cette caisse: en texte sur la sortie (par défaut), ou en PDF dans "
      "le dossier de téléchargement.\n";

} // namespace

int runCashReport(const app::Workspace &workspace, const CommandArguments &args)
{
    // Help is answered before the argument checks, so it works without a Z number.
    if (args.helpAsked) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.error || args.positional.size() != 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string format
        = args.value(QStringLiteral("format")).value_or(QStringLiteral("text")).toStdString();
    // Refused before the shop is opened, so a mistyped format costs no access to it.
    if (format != "text" && format != "pdf") {
        std::fprintf(stderr, "tilva cash-report: Format inconnu: %s (pdf ou text)\n",
                     format.c_str());
        return 2;
    }
    try {
        app::Shop shop(workspace);
        const documents::CashReportInput report
            = zReprint(shop, args.positional.front().toStdString());
        if (format == "text") {
            std::fputs(documents::cashReportText(report).c_str(), stdout);
        } else {
            const auto file = documents::drawCashReport(report).save(
                workspace.downloadDir, documents::cashReportFileName(report));
            std::printf("%s\n", file.string().c_str());
        }
        std::fflush(stdout);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tilva cash-report: %s\n", error.what());
    }
    return 1;
}

} // namespace tilva::host
