#pragma once

#include "domain/Cashier.h"
#include "domain/CashierRepository.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace tilva::ui {

// Asks for an administrator's authorisation of one sale on credit, for the reason shown;
// answers the administrator's id, or none when nobody authorised it.
using CreditApproval = std::function<std::optional<std::string>(
    QWidget *parent, const domain::Cashier &user, const QString &reason)>;

// The one place the point of sale asks for it. An administrator at the till authorises by
// confirming; for anybody else an administrator types their name and password in
// "Autorisation administrateur" (checked off the GUI thread against the business's accounts),
// and the cashier stays logged in.
std::optional<std::string> authoriseCredit(QWidget *parent, const domain::Cashier &user,
                                           const QString &reason,
                                           std::shared_ptr<domain::CashierRepository> cashiers);

} // namespace tilva::ui
