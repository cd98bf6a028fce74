/*
 * Converts a business record to JSON and back. Both directions spell out the same member names by
 * hand, so a field added to only one of them would be lost on a round trip.
 */
#include "domain/Business.h"

#include "domain/DomainError.h"
#include "domain/FieldJson.h"

namespace tilva::domain {

Json Business::toJSON() const
{
    Json out = Json::object();
    out["id"] = id;
    putField(out, "name", name);
    putField(out, "address", address);
    putField(out, "phone", phone);
    putField(out, "email", email);
    putField(out, "registreCommerce", registreCommerce);
    putField(out, "userId", userId);
    putField(out, "logo", logo);
    putField(out, "createdAt", createdAt);
    putField(out, "updatedAt", updatedAt);
    putField(out, "isDeleted", isDeleted);
    return out;
}

Business Business::fromJSON(const Json &object)
{
    Business b;
    // The empty default makes a missing id end in the same check as an empty one. The id is the
    // one member that must be there; the others go through helpers that fill a Field, which can
    // stay absent or null.
    b.id = nonEmptyTextOr(object, "id", std::string());
    if (b.id.empty()) {
        throw ValidationError("L'identifiant du commerce est obligatoire");
    }
    b.name = textField(object, "name");
    b.address = textField(object, "address");
    b.phone = textField(object, "phone");
    b.email = textField(object, "email");
    b.registreCommerce = textField(object, "registreCommerce");
    b.userId = textField(object, "userId");
    b.logo = textField(object, "logo");
    b.createdAt = instantField(object, "createdAt");
    b.updatedAt = instantField(object, "updatedAt");
    b.isDeleted = flagField(object, "isDeleted");
    return b;
}

} // namespace tilva::domain
