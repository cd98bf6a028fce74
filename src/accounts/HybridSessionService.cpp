#include "accounts/HybridSessionService.h"

#include "common/Logger.h"
#include "storage/LocalStorage.h"

#include <exception>
#include <string>

namespace tilva::accounts {

// The host of this application offers no store of its own for the session, so the record
// always lives in the local key-value store, where the API client and the sync service read it.
void HybridSessionService::saveSession(const SessionRecord &session)
{
    saveToLocalStorage(session);
}

std::optional<SessionRecord> HybridSessionService::getSession()
{
    return getFromLocalStorage();
}

void HybridSessionService::clearSession()
{
    clearFromLocalStorage();
}

bool HybridSessionService::isSessionValid(const std::optional<SessionRecord> &session)
{
    return isSessionValid(session, common::now());
}

bool HybridSessionService::isSessionValid(const std::optional<SessionRecord> &session,
                                          common::Instant now)
{
    if (!session) {
        return false;
    }
    const std::optional<double> timestamp = session->timestamp();
    if (!timestamp) {
        return false;
    }
    const double age = static_cast<double>(common::toMillis(now)) - *timestamp;
    return age < static_cast<double>(kValidityMillis);
}

std::optional<SessionRecord> HybridSessionService::getValidSession()
{
    std::optional<SessionRecord> session = getSession();
    if (!session) {
        return std::nullopt;
    }
    if (isSessionValid(session)) {
        return session;
    }
    clearSession();
    return std::nullopt;
}

void HybridSessionService::saveToLocalStorage(const SessionRecord &session)
{
    try {
        storage::LocalStorage().setItem(kKey, session.json().dump());
    } catch (const std::exception &error) {
        common::logger().error("Erreur sauvegarde localStorage:", error);
    }
}

std::optional<SessionRecord> HybridSessionService::getFromLocalStorage()
{
    try {
        const std::optional<std::string> text = storage::LocalStorage().getItem(kKey);
        if (!text || text->empty()) {
            return std::nullopt;
        }
        Json parsed = Json::parse(*text);
        if (parsed.is_null()) {
            return std::nullopt;
        }
        return SessionRecord::fromJson(std::move(parsed));
    } catch (const std::exception &error) {
        common::logger().error("Erreur récupération localStorage:", error);
        return std::nullopt;
    }
}

void HybridSessionService::clearFromLocalStorage()
{
    try {
        storage::LocalStorage().removeItem(kKey);
    } catch (const std::exception &error) {
        common::logger().error("Erreur suppression localStorage:", error);
    }
}

} // namespace tilva::accounts
