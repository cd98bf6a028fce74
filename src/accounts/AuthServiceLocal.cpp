/*
 * Checks logins against the local account repository and turns to the synchronisation runner only
 * for a name that is missing there. A login goes from the repository, through an optional pull of
 * the account, to the password check and then the stored session; a registration writes the
 * account and starts a synchronisation behind it. mutex_ guards the runner, the online check and
 * the list of background tasks, and slow work runs on copies taken under it. login() turns
 * failures into an empty result, while registerUser() and verifyUser() let them out.
 */
#include "accounts/AuthServiceLocal.h"

#include "accounts/HybridSessionService.h"
#include "common/Logger.h"
#include "common/Uuid.h"
#include "storage/PasswordHasher.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

namespace tilva::accounts {

AuthServiceLocal::AuthServiceLocal(std::shared_ptr<domain::CashierRepository> cashiers,
                                   HybridSessionService sessions)
    : cashiers_(std::move(cashiers))
    , sessions_(std::move(sessions))
{}

AuthServiceLocal::~AuthServiceLocal()
{
    waitForBackgroundWork();
}

void AuthServiceLocal::setSyncRunner(std::shared_ptr<domain::SyncRunner> sync)
{
    std::lock_guard lock(mutex_);
    sync_ = std::move(sync);
}

void AuthServiceLocal::setOnlineCheck(OnlineCheck isOnline)
{
    std::lock_guard lock(mutex_);
    isOnline_ = std::move(isOnline);
}

bool AuthServiceLocal::online() const
{
    OnlineCheck check;
    {
        std::lock_guard lock(mutex_);
        check = isOnline_;
    }
    // Called on a copy after the lock is released, so a slow check does not hold up other threads,
    // and one that calls back into this object does not deadlock.
    return !check || check();
}

std::shared_ptr<domain::SyncRunner> AuthServiceLocal::syncRunner() const
{
    std::lock_guard lock(mutex_);
    return sync_;
}

std::optional<LoginResult> AuthServiceLocal::login(const Credentials &credentials)
{
    const std::string &username = credentials.username;
    try {
        std::optional<domain::CashierWithPassword> found
            = cashiers_->findByUsernameWithPassword(username);
        if (!found && online()) {
            found = lookUpOnline(username);
        }
        if (!found) {
            common::logger().warn("Échec connexion: utilisateur inconnu - " + username);
            return std::nullopt;
        }
        if (!found->passwordHash.hasValue()) {
            // Thrown rather than returned so that it is logged as an error, apart from a wrong
            // password; the catch below still gives the caller no result.
            throw std::runtime_error("Aucun mot de passe enregistré pour ce compte");
        }
        const std::string &hash = *found->passwordHash;
        // A hash that is not bcrypt's (an empty one, for an account received from elsewhere)
        // never matches.
        if (!storage::verifyPassword(credentials.password, hash)) {
            common::logger().warn("Échec connexion: mot de passe incorrect - " + username);
            return std::nullopt;
        }

        common::logger().info("Connexion réussie - " + username);
        const common::Instant now = common::now();
        LoginResult result{
            .user = found->cashier,
            .token = common::uuidV4(),
            .expiresAt = now + std::chrono::milliseconds(HybridSessionService::kValidityMillis),
        };
        // Uses the same instant as expiresAt, so the stored session and the result count from one
        // moment. If saving throws, the login fails as a whole.
        sessions_.saveSession(SessionRecord::forUser(result.user, now));
        return result;
    } catch (const std::exception &error) {
        common::logger().error("Erreur lors de la tentative de connexion", error);
        return std::nullopt;
    }
}

std::optional<domain::CashierWithPassword>
AuthServiceLocal::lookUpOnline(const std::string &username)
{
    common::logger().info("Utilisateur " + username
                          + " non trouvé localement. Tentative de récupération en ligne...");
    try {
        const std::shared_ptr<domain::SyncRunner> sync = syncRunner();
        if (!sync) {
            throw std::runtime_error("Service de synchronisation indisponible");
        }
        if (!sync->pullUser(username)) {
            return std::nullopt;
        }
        // pullUser only says whether it succeeded, so the account itself is read from the
        // repository again.
        std::optional<domain::CashierWithPassword> found
            = cashiers_->findByUsernameWithPassword(username);
        startBackgroundSync(sync, true);
        return found;
    } catch (const std::exception &error) {
        common::logger().warn("Impossible de vérifier le compte en ligne", error.what());
        return std::nullopt;
    }
}

domain::Cashier AuthServiceLocal::registerUser(const domain::Cashier &data,
                                               const std::string &password)
{
    const std::string username = data.username.valueOr(std::string());
    try {
        if (data.isAdmin() && hasAnyAdmin()) {
            throw std::runtime_error("Un administrateur existe déjà sur cette machine.");
        }
        if (cashiers_->findByUsername(username)) {
            throw std::runtime_error("Nom d'utilisateur déjà pris");
        }
        domain::Cashier fields = data;
        // Stamped on a copy, replacing whatever time the caller supplied.
        fields.updatedAt = common::now();
        domain::Cashier created = cashiers_->create(fields, password);
        common::logger().info("Nouveau caissier enregistré - " + username);
        if (std::shared_ptr<domain::SyncRunner> sync = syncRunner()) {
            startBackgroundSync(std::move(sync), false);
        }
        return created;
    } catch (const std::exception &error) {
        common::logger().error("Erreur lors de l'enregistrement", error);
        throw;
    }
}

bool AuthServiceLocal::hasAnyAdmin()
{
    try {
        return cashiers_->hasAdmin();
    } catch (const std::exception &error) {
        common::logger().error("Erreur vérification administrateur", error);
        return false;
    }
}

void AuthServiceLocal::logout()
{
    sessions_.clearSession();
}

std::optional<domain::Cashier> AuthServiceLocal::verifyUser(const std::string &id)
{
    // A read that failed is no missing account: it raises, so that the session it checks is
    // kept for a later check instead of being cleared.
    return cashiers_->findById(id);
}

void AuthServiceLocal::startBackgroundSync(std::shared_ptr<domain::SyncRunner> sync,
                                           bool afterLogin)
{
    std::lock_guard lock(mutex_);
    // Drops finished tasks so that the list does not grow with each synchronisation. A zero wait
    // only asks for the state; erasing a task that still runs would block here, since the future
    // of std::async waits in its destructor.
    std::erase_if(background_, [](const std::future<void> &task) {
        return task.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // The future has to be kept: discarding it would make this call wait for the whole
    // synchronisation. The task holds its own reference to the runner and touches no member of
    // this object.
    background_.push_back(std::async(std::launch::async, [sync = std::move(sync), afterLogin] {
        try {
            sync->sync();
            common::logger().info(afterLogin
                                      ? "Synchronisation initiale post-connexion terminée"
                                      : "Synchronisation initiale post-inscription terminée");
        } catch (const std::exception &error) {
            if (afterLogin) {
                common::logger().error("Erreur synchro initiale post-connexion", error);
            } else {
                common::logger().warn("Erreur synchro initiale post-inscription (peut être hors "
                                      "ligne)",
                                      error.what());
            }
        }
    }));
}

void AuthServiceLocal::waitForBackgroundWork()
{
    std::vector<std::future<void>> tasks;
    {
        std::lock_guard lock(mutex_);
        // Takes the list out under the lock and waits outside it, so other calls can go on
        // meanwhile. Tasks started after the swap are not waited for.
        tasks.swap(background_);
    }
    for (std::future<void> &task : tasks) {
        task.wait();
    }
}

} // namespace tilva::accounts
