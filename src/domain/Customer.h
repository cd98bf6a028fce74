#pragma once

#include "common/Time.h"
#include "domain/Field.h"

#include <string>
#include <string_view>

namespace tilva::domain {

struct CustomerInit
{
    std::string id{};
    std::string businessId{};
    std::string name{};
    Field<std::string> phone{};
    Field<std::string> note{};
    // Whole francs: the balance a sale on credit may reach without an administrator.
    double creditLimit = 0;
    // The customer this one was merged into: its balance and statement count there.
    Field<std::string> mergedInto{};
    common::Instant createdAt{};
    common::Instant updatedAt{};
    bool isDeleted = false;
};

// Someone the shop sells to on trust. Only what describes them is kept here: the balance is
// summed from the sales on credit and the payments, never stored. It validates itself.
class Customer
{
public:
    // Throws ValidationError: "Le nom du client est obligatoire" for a blank name, "Le nom du
    // client doit compter de 2 à 80 caractères", "Numéro de téléphone invalide" for a phone
    // other than digits, spaces and one leading "+", "Le plafond de crédit doit être un nombre
    // entier positif ou nul", and "Client invalide" for an empty id.
    explicit Customer(CustomerInit init);

    const CustomerInit &fields() const { return fields_; }
    const std::string &id() const { return fields_.id; }
    const std::string &name() const { return fields_.name; }
    double creditLimit() const { return fields_.creditLimit; }

private:
    CustomerInit fields_;
};

// "cus_" + a new UUID.
std::string newCustomerId();
// The phone's digits with its leading "+": two ways of typing one number compare equal.
std::string phoneKey(std::string_view phone);
// "Doit {amount}" for a positive balance, "Avance {amount}" for a negative one, and
// formatCurrency(0) when the account is settled.
std::string balanceText(double balance);

} // namespace tilva::domain
