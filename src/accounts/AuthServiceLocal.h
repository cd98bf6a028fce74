#pragma once

#include "accounts/HybridSessionService.h"
#include "common/Time.h"
#include "domain/Cashier.h"
#include "domain/CashierRepository.h"
#include "domain/SyncRunner.h"

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tilva::accounts {

// Taken exactly as typed: no trimming, no change of case.
struct Credentials
{
    std::string username{};
    std::string password{};
};

struct LoginResult
{
    // The account as the repository maps the stored row.
    domain::Cashier user{};
    // A new random version-4 UUID.
    std::string token{};
    // The login time plus 7 days.
    common::Instant expiresAt{};
};

// Logs users in against the local accounts and creates the first administrator. Safe from
// any thread; every operation blocks (bcrypt, the database, a synchronisation), so the user
// interface calls it from a worker.
class AuthServiceLocal
{
public:
    // Answers whether the workstation is online; none known counts as online.
    using OnlineCheck = std::function<bool()>;

    // A login stores its session in `sessions`, which a logout clears.
    AuthServiceLocal(std::shared_ptr<domain::CashierRepository> cashiers,
                     HybridSessionService sessions);
    // Waits for the synchronisations it started.
    ~AuthServiceLocal();
    AuthServiceLocal(const AuthServiceLocal &) = delete;
    AuthServiceLocal &operator=(const AuthServiceLocal &) = delete;

    // Without one, an unknown name is not looked up online (a warning says so).
    void setSyncRunner(std::shared_ptr<domain::SyncRunner> sync);
    void setOnlineCheck(OnlineCheck isOnline);

    // The login result, or none when the login fails for any reason; never throws. An
    // unknown name while online first runs one synchronisation (pullUser) and looks again,
    // then starts one more synchronisation in the background. On success the session record
    // {user, timestamp} is stored.
    std::optional<LoginResult> login(const Credentials &credentials);
    // Creates the account (username, email, role, businessId, permissions from `data`) and
    // starts a synchronisation in the background. Throws "Un administrateur existe déjà sur
    // cette machine." for a second administrator, "Nom d'utilisateur déjà pris" for a name a
    // live account holds exactly, and the repository's errors. Writes no session.
    domain::Cashier registerUser(const domain::Cashier &data, const std::string &password);
    // Whether a live administrator exists; false when the check fails.
    bool hasAnyAdmin();
    // Removes the stored session.
    void logout();
    // The live account with that id, as stored; none when missing. Throws the repository's
    // error when the lookup fails.
    std::optional<domain::Cashier> verifyUser(const std::string &id);

    const HybridSessionService &sessions() const { return sessions_; }

    // Blocks until the background synchronisations started so far have ended.
    void waitForBackgroundWork();

private:
    bool online() const;
    std::shared_ptr<domain::SyncRunner> syncRunner() const;
    std::optional<domain::CashierWithPassword> lookUpOnline(const std::string &username);
    void startBackgroundSync(std::shared_ptr<domain::SyncRunner> sync, bool afterLogin);

    std::shared_ptr<domain::CashierRepository> cashiers_;
    HybridSessionService sessions_;
    mutable std::mutex mutex_;
    std::shared_ptr<domain::SyncRunner> sync_;
    OnlineCheck isOnline_;
    std::vector<std::future<void>> background_;
};

} // namespace tilva::accounts
