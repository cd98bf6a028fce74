#pragma once

#include "accounts/SessionRecord.h"
#include "common/Time.h"

#include <cstdint>
#include <optional>

namespace tilva::accounts {

// Keeps the stored login across restarts, under "tilva_session" in the local key-value store
// of the current data folder. A session is valid for 604 800 000 ms (7 days) from the moment
// it was written and is never renewed. No operation throws: a failure of the store is written
// to the console and reads as no session. Safe from any thread.
class HybridSessionService final
{
public:
    static constexpr const char *kKey = "tilva_session";
    static constexpr std::int64_t kValidityMillis = 604'800'000;

    HybridSessionService() = delete;

    // Replaces any earlier record.
    static void saveSession(const SessionRecord &session);
    // The stored record, valid or not.
    static std::optional<SessionRecord> getSession();
    static void clearSession();
    // A record whose numeric timestamp is less than 7 days before now (a timestamp in the
    // future counts as valid); none or no numeric timestamp is invalid.
    static bool isSessionValid(const std::optional<SessionRecord> &session);
    static bool isSessionValid(const std::optional<SessionRecord> &session, common::Instant now);
    // The stored record when valid; a present but invalid one is removed, and none answered.
    static std::optional<SessionRecord> getValidSession();

    static void saveToLocalStorage(const SessionRecord &session);
    // None when the key is absent or empty, or its text is not JSON (or is JSON null).
    static std::optional<SessionRecord> getFromLocalStorage();
    static void clearFromLocalStorage();
};

} // namespace tilva::accounts
