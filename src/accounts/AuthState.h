#pragma once

#include "accounts/AuthServiceLocal.h"
#include "domain/Cashier.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace tilva::accounts {

// What one holder (the guard, the header, a screen) knows of the logged-in user, and the
// operations it calls. Synchronous and safe from any thread; the frame runs the operations on a
// worker and calls validateSession() every kValidationIntervalMs while there is a user.
class AuthState
{
public:
    static constexpr int kValidationIntervalMs = 300'000;

    explicit AuthState(AuthServiceLocal &service);

    // Where the login is kept.
    const HybridSessionService &sessions() const { return service_.sessions(); }

    // None until a check or a login finds one.
    std::optional<domain::Cashier> user() const;
    bool isAuthenticated() const;
    // True until the first checkAuth() has ended.
    bool loading() const;

    // Reads the valid session and confirms its account in the database. The role, the
    // permissions, the business and the name are the account's as stored now, not the copy
    // inside the session record, so a withdrawn right or an edited session file never grants
    // anything. A session whose account is gone (or cannot be read) is removed.
    void checkAuth();
    // The periodic check: false (and no user) when the session has expired or its account is
    // gone; otherwise true, with the account's rights refreshed as in checkAuth().
    bool validateSession();
    // Throws "Identifiants incorrects" when the service refuses the login.
    LoginResult login(const Credentials &credentials);
    void logout();
    // Creates the first administrator: role "admin", every permission, businessId "bus_" and
    // the current time in milliseconds. Neither logs in nor stores a session.
    domain::Cashier registerUser(const std::string &username, const std::string &email,
                                 const std::string &password);
    // False when the check fails.
    bool hasAnyAdmin();

private:
    // The session's user with the stored account's rights, or none when the session or its
    // account is gone (the session is then removed).
    std::optional<domain::Cashier> confirmedUser();
    // Runs the check and applies its outcome, unless a login or a logout happened meanwhile.
    bool refresh();

    AuthServiceLocal &service_;
    mutable std::mutex mutex_;
    std::optional<domain::Cashier> user_;
    bool loading_ = true;
    // Bumped by login and logout, so a check that started before them cannot undo them.
    std::uint64_t generation_ = 0;
};

} // namespace tilva::accounts
