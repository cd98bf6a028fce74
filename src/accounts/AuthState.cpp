/*
 * Keeps an in-memory copy of the logged-in user in step with the stored session and the account
 * database. A check reads the session and then the account without holding the mutex, and takes
 * the mutex only briefly to publish what it found; login and logout do their service calls first
 * and publish the same way. The generation counter orders them: a check stores its outcome only if
 * the count it read at its start is still current.
 */
#include "accounts/AuthState.h"

#include "accounts/HybridSessionService.h"
#include "common/Logger.h"
#include "domain/Permissions.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace tilva::accounts {

AuthState::AuthState(AuthServiceLocal &service)
    : service_(service)
{}

std::optional<domain::Cashier> AuthState::user() const
{
    std::lock_guard lock(mutex_);
    return user_;
}

bool AuthState::isAuthenticated() const
{
    std::lock_guard lock(mutex_);
    return user_.has_value();
}

bool AuthState::loading() const
{
    std::lock_guard lock(mutex_);
    return loading_;
}

std::optional<domain::Cashier> AuthState::confirmedUser()
{
    const std::optional<SessionRecord> session = service_.sessions().getValidSession();
    if (!session) {
        return std::nullopt;
    }
    // A session without a usable id skips the database lookup and falls into the same branch as a
    // missing account, so it is cleared too.
    const std::optional<std::string> id = session->userId();
    std::optional<domain::Cashier> stored = id ? service_.verifyUser(*id) : std::nullopt;
    if (!stored) {
        common::logger().warn("Session valid but user not found in DB. Clearing session.");
        service_.sessions().clearSession();
        return std::nullopt;
    }
    // The rest of the session's copy (e-mail, dates) stays as it was at login.
    domain::Cashier user = session->user().value_or(*stored);
    // If the session's own copy could not be read, user already equals the stored account and
    // these four assignments change nothing.
    user.username = stored->username;
    user.role = stored->role;
    user.permissions = stored->permissions;
    user.businessId = stored->businessId;
    return user;
}

bool AuthState::refresh()
{
    std::uint64_t generation;
    {
        // The lock covers only this read, so user() and the other getters are not held up by the
        // storage and database work below.
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    std::optional<domain::Cashier> user;
    try {
        user = confirmedUser();
    } catch (const std::exception &error) {
        // An exception from the lookup skips the clearing in confirmedUser(): the user in memory
        // is dropped, but this path leaves the session in the store.
        common::logger().error("Error checking auth:", error);
        user.reset();
    }
    const bool valid = user.has_value();
    std::lock_guard lock(mutex_);
    // For example, a check starts at generation 4 and a logout raises it to 5: 4 no longer
    // matches, so the old user is not put back. The return value still tells what this check
    // itself found.
    if (generation == generation_) {
        user_ = std::move(user);
    }
    return valid;
}

void AuthState::checkAuth()
{
    refresh();
    // refresh() has released the mutex by now, which matters because std::mutex cannot be locked
    // twice by one thread.
    std::lock_guard lock(mutex_);
    loading_ = false;
}

bool AuthState::validateSession()
{
    return refresh();
}

LoginResult AuthState::login(const Credentials &credentials)
{
    try {
        std::optional<LoginResult> result = service_.login(credentials);
        if (!result) {
            throw std::runtime_error("Identifiants incorrects");
        }
        std::lock_guard lock(mutex_);
        ++generation_;
        user_ = result->user;
        // user_ takes its copy first, because the result is moved out to the caller here.
        return std::move(*result);
    } catch (const std::exception &error) {
        common::logger().error("Login error:", error);
        throw;
    }
}

void AuthState::logout()
{
    // The session goes before the generation is raised. In the other order a check could start
    // with the new generation, still find the session and restore the user.
    service_.sessions().clearSession();
    std::lock_guard lock(mutex_);
    ++generation_;
    user_.reset();
}

domain::Cashier AuthState::registerUser(const std::string &username, const std::string &email,
                                        const std::string &password)
{
    try {
        domain::Cashier admin;
        admin.username = username;
        admin.email = email;
        admin.role = std::string(domain::kRoleAdmin);
        admin.businessId = "bus_" + std::to_string(common::toMillis(common::now()));
        admin.permissions = domain::Permissions::all();
        return service_.registerUser(admin, password);
    } catch (const std::exception &error) {
        common::logger().error("Registration error:", error);
        throw;
    }
}

bool AuthState::hasAnyAdmin()
{
    try {
        return service_.hasAnyAdmin();
    } catch (const std::exception &error) {
        common::logger().error("Error checking admin existence:", error);
        return false;
    }
}

} // namespace tilva::accounts
