#pragma once

#include "domain/Cashier.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace tilva::ui {

// Asks for an administrator's authorisation of one sale on credit, for the reason shown;
// answers the administrator's id, or none when nobody authorised it.
using CreditApproval = std::function<std::optional<std::string>(
    QWidget *parent, const domain::Cashier &user, const QString &reason)>;

// The one place the point of sale asks for it. An administrator at the till authorises by
// confirming; anybody else is told the reason and refused, until the administrator's
// authorisation dialog answers here.
std::optional<std::string> authoriseCredit(QWidget *parent, const domain::Cashier &user,
                                           const QString &reason);

} // namespace tilva::ui
