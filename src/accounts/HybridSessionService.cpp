/*
 * Saves, reads, judges and removes the login record in the local key-value store. The general
 * calls pass straight to their localStorage counterparts, which log a std::exception and swallow
 * it, so a store that fails to read looks like one without a session. getValidSession() joins the
 * steps: it reads the record, tests its age and removes it when the test fails.
 */
#include "accounts/HybridSessionService.h"

#include "common/Logger.h"
#include "storage/LocalStorage.h"

#include <exception>
#include <string>

namespace tilva::accounts {

HybridSessionService::HybridSessionService(storage::LocalStorage store)
    : store_(std::move(store))
{}

// The host of this application offers no store of its own for the session, so the record
// always lives in the local key-value store, where the API client and the sync service read it.
void HybridSessionService::saveSession(const SessionRecord &session) const
{
    saveToLocalStorage(session);
}

std::optional<SessionRecord> HybridSessionService::getSession() const
{
    return getFromLocalStorage();
}

void HybridSessionService::clearSession() const
{
    clearFromLocalStorage();
}

bool HybridSessionService::isSessionValid(const std::optional<SessionRecord> &session)
{
    return isSessionValid(session, common::now());
}

// Takes the current time as an argument, so the result depends only on the record and the instant
// given; the overload above supplies the clock.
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
    // The subtraction is done in double because the JSON timestamp is read as one; present-day
    // millisecond counts are far below 2^53 and stay exact. An age of 604 799 999 is valid, 604
    // 800 000 is not, and a negative age passes.
    const double age = static_cast<double>(common::toMillis(now)) - *timestamp;
    return age < static_cast<double>(kValidityMillis);
}

std::optional<SessionRecord> HybridSessionService::getValidSession() const
{
    std::optional<SessionRecord> session = getSession();
    if (!session) {
        return std::nullopt;
    }
    if (isSessionValid(session)) {
        return session;
    }
    // Reached for an expired record and for one without a numeric timestamp. If the removal fails,
    // it is logged and the caller still gets none.
    clearSession();
    return std::nullopt;
}

void HybridSessionService::saveToLocalStorage(const SessionRecord &session) const
{
    try {
        // The text is built inside the try, so a record that cannot be serialised is logged like a
        // failed write.
        store_.set(storage::LocalStorage::Key::Session, session.json().dump());
    } catch (const std::exception &error) {
        common::logger().error("Erreur sauvegarde localStorage:", error);
    }
}

std::optional<SessionRecord> HybridSessionService::getFromLocalStorage() const
{
    try {
        std::optional<Json> stored = store_.session();
        if (!stored) {
            return std::nullopt;
        }
        // The shape is not checked here; the record's own readers do that when a field is asked
        // for.
        return SessionRecord::fromJson(std::move(*stored));
    } catch (const std::exception &error) {
        common::logger().error("Erreur récupération localStorage:", error);
        return std::nullopt;
    }
}

void HybridSessionService::clearFromLocalStorage() const
{
    try {
        store_.remove(storage::LocalStorage::Key::Session);
    } catch (const std::exception &error) {
        common::logger().error("Erreur suppression localStorage:", error);
    }
}

} // namespace tilva::accounts
