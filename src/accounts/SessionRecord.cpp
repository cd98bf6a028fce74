/*
 * Wraps the session's JSON value and reads single fields from it on demand. Since fromJson()
 * accepts a value of any shape, each reader checks the structure first and answers none when its
 * field is missing or of the wrong type.
 */
#include "accounts/SessionRecord.h"

#include <exception>
#include <utility>

namespace tilva::accounts {

SessionRecord SessionRecord::forUser(const domain::Cashier &user, common::Instant at)
{
    SessionRecord record;
    record.json_ = Json::object({{"user", user.toJSON()}, {"timestamp", common::toMillis(at)}});
    return record;
}

SessionRecord SessionRecord::fromJson(Json value)
{
    SessionRecord record;
    record.json_ = std::move(value);
    return record;
}

std::optional<double> SessionRecord::timestamp() const
{
    if (!json_.is_object()) {
        return std::nullopt;
    }
    const auto found = json_.find("timestamp");
    // A timestamp stored as text, such as "1000", is not a number and gives none, which makes the
    // session invalid.
    if (found == json_.end() || !found->is_number()) {
        return std::nullopt;
    }
    return found->get<double>();
}

std::optional<domain::Cashier> SessionRecord::user() const
{
    if (!json_.is_object() || !json_.contains("user") || !json_.at("user").is_object()) {
        return std::nullopt;
    }
    try {
        return domain::Cashier::fromJSON(json_.at("user"));
    } catch (const std::exception &) {
        // userId() can still succeed on such a record, as it needs only the id field; AuthState
        // then falls back on the stored account.
        return std::nullopt;
    }
}

std::optional<std::string> SessionRecord::userId() const
{
    if (!json_.is_object() || !json_.contains("user") || !json_.at("user").is_object()) {
        return std::nullopt;
    }
    const Json &user = json_.at("user");
    const auto found = user.find("id");
    // The type test must come first, since get_ref throws on a value that is not a string. An
    // empty id counts as missing.
    if (found == user.end() || !found->is_string()
        || found->get_ref<const std::string &>().empty()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

} // namespace tilva::accounts
