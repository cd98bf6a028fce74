#pragma once

#include "SyncStore.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tilva::syncserver {

// Who may sync. A request carries a till token as "Authorization: Bearer TOKEN"; the token
// belongs to one business, which becomes the request's scope. While the store holds no token
// at all, a server that is allowed to (on a loopback address, or started with --open) answers
// without one, unscoped. After repeated refusals from one address, that address gets 429 for a
// while for anything but a valid token.
class AccessGate
{
public:
    struct Decision
    {
        int status = 0; // 0: let in; otherwise the refusal's status
        std::string error;
        std::optional<std::string> business; // the scope; none when let in without a token
        int retryAfterSeconds = 0;
    };

    static constexpr int kFailuresBeforeLockout = 10;
    static constexpr std::chrono::seconds kFailureWindow{60};
    static constexpr std::chrono::seconds kLockout{30};

    AccessGate(SyncStore &store, bool openWithoutTokens);

    // `authorization` is the header's value, empty when absent. Throws StoreUnavailable or
    // StoreError when the store cannot tell.
    Decision check(const std::string &address, const std::string &authorization);

private:
    using Clock = std::chrono::steady_clock;
    struct Failures
    {
        int count = 0;
        Clock::time_point windowStart;
        Clock::time_point lockedUntil;
    };

    bool lockedOut(const std::string &address, Clock::time_point now, int &retryAfter);
    void recordFailure(const std::string &address, Clock::time_point now);

    SyncStore &store_;
    bool openWithoutTokens_;
    std::mutex mutex_;
    std::unordered_map<std::string, Failures> failures_;
};

// True for 127.0.0.0/8, ::1 and "localhost": addresses only this machine reaches.
bool isLoopbackHost(const std::string &host);

} // namespace tilva::syncserver
