#pragma once

#include "accounts/SessionRecord.h"
#include "common/Time.h"
#include "storage/LocalStorage.h"

#include <cstdint>
#include <optional>

namespace tilva::accounts {

// Keeps the stored login across restarts, under "tilva_session" in the local key-value store
// it is given. A session is valid for 604 800 000 ms (7 days) from the moment
// it was written and is never renewed. No operation throws: a failure of the store is written
// to the console and reads as no session. Safe from any thread.
class HybridSessionService final
{
public:
    static constexpr const char *kKey = storage::LocalStorage::kSessionKey;
    static constexpr std::int64_t kValidityMillis = 604'800'000;

    explicit HybridSessionService(storage::LocalStorage store);

    // Replaces any earlier record.
    void saveSession(const SessionRecord &session) const;
    // The stored record, valid or not.
    std::optional<SessionRecord> getSession() const;
    void clearSession() const;
    // A record whose numeric timestamp is less than 7 days before now (a timestamp in the
    // future counts as valid); none or no numeric timestamp is invalid.
    static bool isSessionValid(const std::optional<SessionRecord> &session);
    static bool isSessionValid(const std::optional<SessionRecord> &session, common::Instant now);
    // The stored record when valid; a present but invalid one is removed, and none answered.
    std::optional<SessionRecord> getValidSession() const;

    void saveToLocalStorage(const SessionRecord &session) const;
    // None when the key is absent or empty, or its text is not JSON (or is JSON null).
    std::optional<SessionRecord> getFromLocalStorage() const;
    void clearFromLocalStorage() const;

private:
    storage::LocalStorage store_;
};

} // namespace tilva::accounts
