#pragma once

#include "common/Json.h"
#include "common/Time.h"
#include "domain/Field.h"
#include "domain/Permissions.h"

#include <string>

namespace tilva::domain {

inline constexpr const char *kRoleAdmin = "admin";
inline constexpr const char *kRoleCashier = "cashier";

// A user account of any role, administrators included. A plain record: the repository that
// stores it decides its defaults, and the password hash is never part of it.
struct Cashier
{
    std::string id{};
    Field<std::string> username{};
    Field<std::string> email{};
    // "admin" or "cashier".
    Field<std::string> role{};
    Field<std::string> businessId{};
    Field<Permissions> permissions{};
    Field<common::Instant> createdAt{};
    Field<common::Instant> updatedAt{};
    Field<bool> isDeleted{};

    bool isAdmin() const { return role.hasValue() && *role == kRoleAdmin; }
    // The flags, all false when the record holds none.
    Permissions permissionsOrNone() const { return permissions.valueOr(Permissions::none()); }

    // id, username, email, role, businessId, permissions, createdAt, updatedAt, isDeleted;
    // times as ISO-8601 text, null fields as null, fields never given left out.
    Json toJSON() const;
    // The members of the same names, times read from ISO-8601 text. Throws ValidationError
    // for a time that is not a date and for a missing or empty id ("L'identifiant de
    // l'utilisateur est obligatoire").
    static Cashier fromJSON(const Json &object);

    bool operator==(const Cashier &) const = default;
};

} // namespace tilva::domain
