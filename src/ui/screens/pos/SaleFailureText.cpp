/*
 * Turns the exception from a failed sale into the cashier's sentence: a full disk is tested first,
 * then other disk errors, and anything else keeps its own message.
 */
#include "ui/screens/pos/SaleFailureText.h"

#include "storage/DbValue.h"

namespace tilva::ui {

std::string saleFailureText(const std::exception &error)
{
    if (const auto *database = dynamic_cast<const storage::DatabaseError *>(&error)) {
        if (database->isDiskFull()) {
            return "Espace disque insuffisant : la vente n'a pas été enregistrée";
        }
        if (database->isDiskError()) {
            return "Erreur d'écriture sur le disque : la vente n'a pas été enregistrée";
        }
    }
    return error.what();
}

} // namespace tilva::ui
