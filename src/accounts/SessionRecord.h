#pragma once

#include "common/Json.h"
#include "common/Time.h"
#include "domain/Cashier.h"

#include <optional>
#include <string>

namespace tilva::accounts {

// The stored login, as one JSON object: `user` (the account's JSON form as it stood when the
// session was written), `timestamp` (milliseconds since 1970 at which it was written) and an
// optional `token` that nothing here writes. Other parts read the same key directly, so the
// record keeps whatever it was read with.
class SessionRecord
{
public:
    SessionRecord() = default;
    // The form a login writes: {"user": …, "timestamp": at}.
    static SessionRecord forUser(const domain::Cashier &user, common::Instant at);
    // Keeps the value as it is, whatever its shape.
    static SessionRecord fromJson(Json value);

    const Json &json() const { return json_; }

    // The timestamp when it is a number; none otherwise.
    std::optional<double> timestamp() const;
    // The stored account; none when it is missing or not a readable account.
    std::optional<domain::Cashier> user() const;
    // The stored account's id; none when it is missing or not a text.
    std::optional<std::string> userId() const;

private:
    Json json_ = Json::object();
};

} // namespace tilva::accounts
