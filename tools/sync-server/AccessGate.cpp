/*
 * Decides for each request whether the caller may sync, from its bearer token and its address's
 * recent refusals. The token's hash is looked up first; only without a match do the lockout, the
 * open mode and the counting of a failure come into play, in that order. The failure map is shared
 * between callers under one mutex, which is not held during store calls.
 */
#include "AccessGate.h"

#include "TillTokens.h"

#include <arpa/inet.h>

#include <cctype>
#include <string_view>

namespace tilva::syncserver {

namespace {

constexpr const char *kRefused = "Jeton de caisse manquant ou invalide";
// The failures remembered at most; beyond, the oldest windows are dropped.
constexpr std::size_t kMaxAddresses = 10000;

// Answers an empty string when the header is not a bearer one, which check() treats as no token.
// "bearer  abc " gives "abc"; "Bearerabc" gives nothing, as a space must follow the scheme.
std::string bearerToken(const std::string &authorization)
{
    constexpr std::string_view scheme = "Bearer";
    if (authorization.size() <= scheme.size()) {
        return {};
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(authorization[i]))
            != std::tolower(static_cast<unsigned char>(scheme[i]))) {
            return {};
        }
    }
    // The scheme and the token are parted by one space or more (RFC 9110's "1*SP").
    auto begin = scheme.size();
    if (authorization[begin] != ' ') {
        return {};
    }
    while (begin < authorization.size() && authorization[begin] == ' ') {
        ++begin;
    }
    auto token = authorization.substr(begin);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) {
        token.pop_back();
    }
    return token;
}

} // namespace

AccessGate::AccessGate(SyncStore &store, bool openWithoutTokens)
    : store_(store)
    , openWithoutTokens_(openWithoutTokens)
{}

AccessGate::Decision AccessGate::check(const std::string &address, const std::string &authorization)
{
    const auto now = Clock::now();
    Decision decision;
    const auto token = bearerToken(authorization);
    if (!token.empty()) {
        const auto sha = tokenSha256(token);
        if (const auto found = store_.useToken(sha, common::now());
            found && sameSecret(found->sha256, sha)) {
            decision.business = found->businessId;
            return decision;
        }
    }
    // A valid token always gets in, even from a locked-out address: tills behind one load
    // balancer or one shop router share an address, and a stranger must not lock them out.
    if (lockedOut(address, now, decision.retryAfterSeconds)) {
        // Returning before recordFailure keeps retries during a lockout from prolonging it.
        decision.status = 429;
        decision.error = "Trop de tentatives refusées : réessayez dans quelques instants";
        return decision;
    }
    if (openWithoutTokens_ && !store_.hasTokens()) {
        return decision;
    }
    recordFailure(address, now);
    decision.status = 401;
    decision.error = kRefused;
    return decision;
}

bool AccessGate::lockedOut(const std::string &address, Clock::time_point now, int &retryAfter)
{
    std::lock_guard lock(mutex_);
    const auto it = failures_.find(address);
    if (it == failures_.end() || it->second.lockedUntil <= now) {
        return false;
    }
    // Rounded up, so that 200 ms left reads as 1 second, not 0.
    retryAfter = static_cast<int>(
        std::chrono::ceil<std::chrono::seconds>(it->second.lockedUntil - now).count());
    return true;
}

void AccessGate::recordFailure(const std::string &address, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    // Only a new address at the cap starts the sweep, which spares entries still locked out. If it
    // frees nothing, the map's first entry goes, whichever address that is, so the size never
    // passes 10000.
    if (failures_.size() >= kMaxAddresses && failures_.find(address) == failures_.end()) {
        for (auto it = failures_.begin(); it != failures_.end();) {
            it = it->second.windowStart + kFailureWindow < now && it->second.lockedUntil < now
                     ? failures_.erase(it)
                     : std::next(it);
        }
        if (failures_.size() >= kMaxAddresses) {
            failures_.erase(failures_.begin());
        }
    }
    auto &entry = failures_[address];
    // The window runs from its first failure and does not slide: after nine failures starting at 0
    // s, one at 61 s counts as the first of a new window.
    if (entry.count == 0 || entry.windowStart + kFailureWindow < now) {
        entry.count = 0;
        entry.windowStart = now;
    }
    if (++entry.count >= kFailuresBeforeLockout) {
        entry.lockedUntil = now + kLockout;
        entry.count = 0;
    }
}

bool isLoopbackHost(const std::string &host)
{
    if (host == "localhost" || host == "::1") {
        return true;
    }
    in_addr v4{};
    // inet_pton takes only the full dotted form, so "127.1" does not count as loopback. ntohl
    // brings the first byte to the top, as s_addr is in network order.
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

} // namespace tilva::syncserver
