#pragma once

#include <exception>
#include <string>

namespace tilva::ui {

// What the cashier reads when a sale could not be recorded: the rules' own messages as they
// are, and for a full or failing disk a French sentence in place of SQLite's English (which
// the caller keeps in the log).
std::string saleFailureText(const std::exception &error);

// Shown instead of the success message when the sale is stored but the disk reported write
// errors on the way.
inline constexpr const char *kSaleStoredDiskFailing
    = "Vente enregistrée, mais le disque signale des erreurs d'écriture";

} // namespace tilva::ui
