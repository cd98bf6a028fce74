/*
 * Gathers what a duplicate of an already closed Z report needs, checking in turn the database
 * file, the session, the number and the report. The first check to fail throws, and nothing is
 * recorded until they have all passed.
 */
#include "host/ZReprint.h"

#include "accounts/AuthState.h"
#include "app/Shop.h"
#include "common/Time.h"
#include "storage/DatabaseService.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>

namespace tilva::host {

documents::CashReportInput zReprint(app::Shop &shop, std::string_view text)
{
    std::error_code ec;
    const std::filesystem::path file = shop.database().dataDir() / "tilva.db";
    if (!std::filesystem::is_regular_file(file, ec)) {
        throw std::runtime_error("Base de données introuvable: " + file.string());
    }
    std::optional<domain::Cashier> user;
    if (shop.authService().sessions().getValidSession()) {
        accounts::AuthState auth(shop.authService());
        auth.checkAuth();
        user = auth.user();
    }
    // Covers both a missing session and one for which the auth check yields no user.
    if (!user) {
        throw std::runtime_error("Aucune session valide: connectez-vous dans Tilva");
    }
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be a positive number: "12" passes, "12a" stops before its end, "0" and
    // "-3" are refused, and an overflowing number sets the error.
    if (error != std::errc() || end != text.data() + text.size() || n <= 0) {
        throw std::runtime_error("Numéro de Z invalide: " + std::string(text));
    }
    domain::CashUp &cashUp = *shop.cashUp();
    const std::optional<domain::CashSession> session = cashUp.findZ(n);
    if (!session) {
        throw std::runtime_error("Rapport Z introuvable: " + domain::zLabel(n));
    }
    cashUp.recordReprint(*session, user->id);
    return documents::CashReportInput{
        .summary = domain::CashUp::summaryOf(*session),
        .business = shop.businessRepository()->getByUserId(user->id),
        .duplicate = true,
        .rectifications = cashUp.rectificationsOf(session->id),
        .printedAt = common::now(),
    };
}

} // namespace tilva::host
