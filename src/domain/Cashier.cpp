/*
 * Converts a user account to JSON and back, with its permissions as a nested value. The two
 * directions repeat the same member names and must be changed together. No password or hash passes
 * through here in either direction.
 */
#include "domain/Cashier.h"

#include "domain/DomainError.h"
#include "domain/FieldJson.h"

namespace tilva::domain {

Json Cashier::toJSON() const
{
    Json out = Json::object();
    out["id"] = id;
    putField(out, "username", username);
    putField(out, "email", email);
    putField(out, "role", role);
    putField(out, "businessId", businessId);
    putField(out, "permissions", permissions);
    putField(out, "createdAt", createdAt);
    putField(out, "updatedAt", updatedAt);
    putField(out, "isDeleted", isDeleted);
    return out;
}

Cashier Cashier::fromJSON(const Json &object)
{
    Cashier c;
    c.id = nonEmptyTextOr(object, "id", std::string());
    if (c.id.empty()) {
        throw ValidationError("L'identifiant de l'utilisateur est obligatoire");
    }
    c.username = textField(object, "username");
    c.email = textField(object, "email");
    c.role = textField(object, "role");
    c.businessId = textField(object, "businessId");
    // Keeps the three states of the field apart: without the member, permissions stays absent; an
    // explicit null makes it null; anything else is parsed by Permissions::fromJSON.
    if (object.contains("permissions")) {
        const Json &p = object.at("permissions");
        if (p.is_null()) {
            c.permissions = nullptr;
        } else {
            c.permissions = Permissions::fromJSON(p);
        }
    }
    c.createdAt = instantField(object, "createdAt");
    c.updatedAt = instantField(object, "updatedAt");
    c.isDeleted = flagField(object, "isDeleted");
    return c;
}

} // namespace tilva::domain
