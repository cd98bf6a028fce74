#pragma once

#include "common/Json.h"
#include "common/Time.h"
#include "domain/Field.h"

#include <string>

namespace tilva::domain {

// The shop's own details, printed on receipts and reports. A plain record: the repository
// that stores it decides its defaults.
struct Business
{
    std::string id{};
    Field<std::string> name{};
    Field<std::string> address{};
    Field<std::string> phone{};
    Field<std::string> email{};
    // Trade-register number.
    Field<std::string> registreCommerce{};
    // The owning user account.
    Field<std::string> userId{};
    Field<std::string> logo{};
    Field<common::Instant> createdAt{};
    Field<common::Instant> updatedAt{};
    Field<bool> isDeleted{};

    // id, name, address, phone, email, registreCommerce, userId, logo, createdAt, updatedAt,
    // isDeleted; times as ISO-8601 text, null fields as null, fields never given left out.
    Json toJSON() const;
    // The members of the same names, times read from ISO-8601 text. Throws ValidationError
    // for a time that is not a date and for a missing or empty id ("L'identifiant du
    // commerce est obligatoire").
    static Business fromJSON(const Json &object);

    bool operator==(const Business &) const = default;
};

} // namespace tilva::domain
