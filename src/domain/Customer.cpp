/*
 * Checks and normalises what describes a customer, and formats phone numbers and balances for
 * comparison and display. The constructor trims the name and phone before it judges them, so a
 * Customer that exists holds the cleaned values. Duplicate detection relies on phoneKey(), as the
 * stored phone keeps its inner spaces.
 */
#include "domain/Customer.h"

#include "common/Format.h"
#include "common/Uuid.h"
#include "domain/DomainError.h"
#include "domain/TextRules.h"

#include <cmath>
#include <cstddef>

namespace tilva::domain {

namespace {

bool validPhone(std::string_view phone)
{
    for (std::size_t i = 0; i < phone.size(); ++i) {
        const char c = phone[i];
        const bool digit = c >= '0' && c <= '9';
        // A "+" counts only at index 0, so the text must be trimmed before it comes here.
        if (!digit && c != ' ' && !(c == '+' && i == 0)) {
            return false;
        }
    }
    return true;
}

} // namespace

Customer::Customer(CustomerInit init)
    : fields_(std::move(init))
{
    if (fields_.id.empty()) {
        throw ValidationError("Client invalide");
    }
    if (isBlank(fields_.name)) {
        throw ValidationError("Le nom du client est obligatoire");
    }
    fields_.name = std::string(trimmedText(fields_.name));
    const std::size_t length = characterCount(fields_.name);
    if (length < 2 || length > 80) {
        throw ValidationError("Le nom du client doit compter de 2 à 80 caractères");
    }
    if (fields_.phone.hasValue()) {
        const std::string phone(trimmedText(*fields_.phone));
        if (!validPhone(phone)) {
            throw ValidationError("Numéro de téléphone invalide");
        }
        // A phone of spaces alone passes validPhone() as empty text and is kept as null, meaning
        // no phone.
        fields_.phone = phone.empty() ? Field<std::string>(nullptr) : Field<std::string>(phone);
    }
    const double limit = fields_.creditLimit;
    if (!std::isfinite(limit) || limit < 0 || limit != std::floor(limit)) {
        throw ValidationError("Le plafond de crédit doit être un nombre entier positif ou nul");
    }
}

std::string newCustomerId()
{
    return "cus_" + common::uuidV4();
}

std::string phoneKey(std::string_view phone)
{
    std::string key;
    for (const char c : phone) {
        // "+" is kept only ahead of the first digit: "+22 1" gives "+221", which stays different
        // from "221".
        if ((c >= '0' && c <= '9') || (c == '+' && key.empty())) {
            key.push_back(c);
        }
    }
    return key;
}

std::string balanceText(double balance)
{
    if (balance > 0) {
        return "Doit " + common::formatCurrency(balance);
    }
    if (balance < 0) {
        return "Avance " + common::formatCurrency(-balance);
    }
    return common::formatCurrency(0);
}

} // namespace tilva::domain
