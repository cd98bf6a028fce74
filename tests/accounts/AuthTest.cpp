/*
 * Exercises login, registration and session checks against a real database and session file, with
 * only the synchronisation and the online test replaced. The fixture wires one AuthServiceLocal to
 * the repository, the session store and the recorder, and AuthState objects built on that service
 * play separate holders of the same session. Background work can still be running when a call
 * returns, so tests that expect it wait for it before they read the recorded calls. Sessions are
 * aged or altered by rewriting their stored text.
 */
#include "AccountsTestSupport.h"

#include "accounts/AuthServiceLocal.h"
#include "accounts/AuthState.h"
#include "accounts/HybridSessionService.h"
#include "storage/CashierRepositoryLocalImpl.h"

#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <regex>
#include <stdexcept>

namespace tilva::accounts::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records the calls; pullUser runs what the test gives it (typically creating the account, as
// a synchronisation would bring it) and answers whether a run happened.
class RecordingSync final : public domain::SyncRunner
{
public:
    domain::SyncResult sync() override
    {
        record("sync");
        return {true, "Sync completed. Pushed: 0, Pulled: 0"};
    }
    bool pullUser(const std::string &username) override
    {
        record("pullUser " + username);
        // With no onPull set, the answer is false, which stands for a pull that did not run.
        return onPull ? onPull() : false;
    }
    bool hasPendingChanges() override { return false; }
    bool isSyncing() override { return false; }

    std::vector<std::string> calls() const
    {
        // The service may call sync from its background work, so the list is copied under the same
        // lock that record takes.
        std::lock_guard lock(mutex_);
        return calls_;
    }

    std::function<bool()> onPull;

private:
    void record(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

class AuthTest : public AccountsTest
{
protected:
    void SetUp() override
    {
        // The base part comes first so that log capture is running before the service is built.
        // The database exists already, since the base constructor made it.
        AccountsTest::SetUp();
        cashiers_ = std::make_shared<storage::CashierRepositoryLocalImpl>(database());
        service_ = std::make_unique<AuthServiceLocal>(cashiers_, sessions());
        sync_ = std::make_shared<RecordingSync>();
        service_->setSyncRunner(sync_);
        // The flag is read again at each check, so a test can go online after the service is
        // built. It is atomic because the check may run on another thread.
        service_->setOnlineCheck([this] { return online_.load(); });
    }
    void TearDown() override
    {
        // The service is destroyed while the database still exists, since the base TearDown closes
        // the database and deletes its folder.
        service_.reset();
        AccountsTest::TearDown();
    }

    // Stores an account through the repository and returns it as created, so a test can compare
    // its id later. Permissions default to none, so a right seen in a test was granted there.
    domain::Cashier addCashier(const std::string &username, const std::string &password,
                               domain::Permissions permissions = domain::Permissions::none())
    {
        domain::Cashier data;
        data.username = username;
        data.email = username + "@example.com";
        data.role = std::string(domain::kRoleCashier);
        data.businessId = "bus_1";
        data.permissions = permissions;
        return cashiers_->create(data, password);
    }

    std::shared_ptr<storage::CashierRepositoryLocalImpl> cashiers_;
    std::unique_ptr<AuthServiceLocal> service_;
    std::shared_ptr<RecordingSync> sync_;
    std::atomic<bool> online_{false};
};

// Returns the message of the exception the action throws. When nothing is thrown, the placeholder
// text makes the caller's comparison fail with a readable difference.
std::string refusal(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        return error.what();
    }
    return "(no error)";
}

TEST_F(AuthTest, LoginWritesTheSessionAndAnswersAFreshToken)
{
    const domain::Cashier awa = addCashier("Awa", "secret-1");
    // Taken before the login so that the expiry can be bracketed: it must lie between this instant
    // plus seven days and the instant after the login plus seven days.
    const auto before = common::now();
    const auto result = service_->login({"Awa", "secret-1"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->user.id, awa.id);
    // The pattern is a random UUID (version 4): the third group starts with 4 and the fourth with
    // 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(result->token, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                           "[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_NE(service_->login({"Awa", "secret-1"})->token, result->token);
    // 7 days × 86,400,000 ms = 604,800,000 ms.
    const auto sevenDays = std::chrono::milliseconds(604'800'000);
    EXPECT_GE(result->expiresAt, before + sevenDays);
    EXPECT_LE(result->expiresAt, common::now() + sevenDays);
    EXPECT_TRUE(logged("[INFO] Connexion réussie - Awa"));

    const Json stored = Json::parse(storedSessionText());
    // The two entries are the user and the timestamp, so the token is not written to the session.
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.at("user"), result->user.toJSON());
    EXPECT_GE(stored.at("timestamp").get<std::int64_t>(), common::toMillis(before));
    EXPECT_TRUE(sync_->calls().empty());
}

TEST_F(AuthTest, RefusedLogins)
{
    addCashier("Awa", "secret-1");
    domain::Cashier remote;
    remote.id = "remote-1";
    remote.username = "Fatou";
    remote.role = std::string(domain::kRoleCashier);
    remote.businessId = "bus_1";
    cashiers_->upsert(remote); // received from elsewhere: empty password hash

    struct Case
    {
        Credentials credentials;
        const char *line;
    };
    // Names match exactly: another case or a trailing space makes an unknown user. Fatou has no
    // password hash, and even an empty password must not match that.
    const Case cases[] = {
        {{"awa", "secret-1"}, "[WARN] Échec connexion: utilisateur inconnu - awa"},
        {{"Awa ", "secret-1"}, "[WARN] Échec connexion: utilisateur inconnu - Awa "},
        {{"Awa", "Secret-1"}, "[WARN] Échec connexion: mot de passe incorrect - Awa"},
        {{"Fatou", ""}, "[WARN] Échec connexion: mot de passe incorrect - Fatou"},
        {{"Fatou", "anything"}, "[WARN] Échec connexion: mot de passe incorrect - Fatou"},
    };
    AuthState state(*service_);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh capture for each case, so a line logged by an earlier case cannot satisfy the
        // checks; three of the cases end with the same reason.
        captureLog();
        EXPECT_FALSE(service_->login(c.credentials));
        EXPECT_TRUE(logged(c.line));
        // The same credentials go through AuthState, which turns the empty result into an
        // exception. Its message is the same for an unknown name and a wrong password; only the
        // log tells them apart.
        EXPECT_EQ(refusal([&] { state.login(c.credentials); }), "Identifiants incorrects");
        EXPECT_TRUE(logged("[ERROR] Login error:"));
    }
    EXPECT_FALSE(state.user());
    EXPECT_EQ(storedSessionText(), "");
    // Offline: no synchronisation was tried for the unknown names.
    EXPECT_THAT(sync_->calls(), IsEmpty());
}

TEST_F(AuthTest, UnknownNameOnlineIsFetchedThenSyncedInTheBackground)
{
    online_ = true;
    // The account is created during the pull, so the login succeeds only if the service looks the
    // name up again afterwards.
    sync_->onPull = [this] {
        addCashier("Moussa", "pass-2");
        return true;
    };
    const auto result = service_->login({"Moussa", "pass-2"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->user.username, domain::Field<std::string>("Moussa"));
    // The sync runs after login has returned. Without this wait the recorded list might hold only
    // the pull.
    service_->waitForBackgroundWork();
    EXPECT_THAT(sync_->calls(), ElementsAre("pullUser Moussa", "sync"));
    EXPECT_TRUE(logged("[INFO] Utilisateur Moussa non trouvé localement. Tentative de "
                       "récupération en ligne..."));
    EXPECT_TRUE(logged("[INFO] Synchronisation initiale post-connexion terminée"));

    // A pull that did not run starts nothing more.
    sync_->onPull = nullptr;
    EXPECT_FALSE(service_->login({"Inconnu", "x"}));
    service_->waitForBackgroundWork();
    // The recorder is not cleared between the steps, so the list still starts with the two earlier
    // calls, and the only new one is the pull.
    EXPECT_THAT(sync_->calls(), ElementsAre("pullUser Moussa", "sync", "pullUser Inconnu"));

    // Without a sync service the lookup is skipped with a warning.
    service_->setSyncRunner(nullptr);
    // Drops the earlier lines: the unknown-user warning for Inconnu was already logged by the
    // previous attempt.
    captureLog();
    EXPECT_FALSE(service_->login({"Inconnu", "x"}));
    EXPECT_TRUE(logged("[WARN] Impossible de vérifier le compte en ligne"));
    EXPECT_TRUE(logged("[WARN] Échec connexion: utilisateur inconnu - Inconnu"));
}

TEST_F(AuthTest, RegistrationOfTheFirstAdministrator)
{
    AuthState state(*service_);
    EXPECT_FALSE(state.hasAnyAdmin());
    const domain::Cashier admin = state.registerUser("Patron", "patron@example.com", "motdepasse");
    EXPECT_EQ(admin.role, domain::Field<std::string>("admin"));
    EXPECT_EQ(admin.permissions, domain::Field<domain::Permissions>(domain::Permissions::all()));
    // A missing business id becomes an empty text, which the pattern refuses.
    EXPECT_TRUE(
        std::regex_match(admin.businessId.valueOr(std::string()), std::regex("bus_[0-9]{13}")));
    // Registering does not log in: no user is held and no session is written.
    EXPECT_FALSE(state.user());
    EXPECT_EQ(storedSessionText(), "");
    EXPECT_TRUE(state.hasAnyAdmin());
    EXPECT_TRUE(logged("[INFO] Nouveau caissier enregistré - Patron"));
    service_->waitForBackgroundWork();
    // Exactly one sync is started, although online_ is still false here.
    EXPECT_THAT(sync_->calls(), ElementsAre("sync"));
    EXPECT_TRUE(logged("[INFO] Synchronisation initiale post-inscription terminée"));

    EXPECT_EQ(refusal([&] { state.registerUser("Autre", "a@example.com", "motdepasse"); }),
              "Un administrateur existe déjà sur cette machine.");
    EXPECT_TRUE(logged("[ERROR] Erreur lors de l'enregistrement"));
    EXPECT_TRUE(logged("[ERROR] Registration error:"));

    domain::Cashier cashier;
    cashier.username = "Patron";
    cashier.role = std::string(domain::kRoleCashier);
    cashier.businessId = admin.businessId;
    // This goes to the service directly with the cashier role, so the refusal comes from the taken
    // name and not from the existing administrator.
    EXPECT_EQ(refusal([&] { service_->registerUser(cashier, "x"); }),
              "Nom d'utilisateur déjà pris");

    // A deleted administrator no longer counts.
    cashiers_->remove(admin.id);
    EXPECT_FALSE(state.hasAnyAdmin());
    EXPECT_EQ(state.registerUser("Nouveau", "n@example.com", "motdepasse").role,
              domain::Field<std::string>("admin"));
    const auto login = service_->login({"Nouveau", "motdepasse"});
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->user.isAdmin());
}

TEST_F(AuthTest, CheckAuthFollowsTheSessionAndTheStoredAccount)
{
    AuthState state(*service_);
    // A new AuthState counts as loading until its first checkAuth has finished, even when that
    // check finds no session.
    EXPECT_TRUE(state.loading());
    state.checkAuth();
    EXPECT_FALSE(state.loading());
    EXPECT_FALSE(state.user());

    const domain::Cashier awa = addCashier("Awa", "secret-1");
    AuthState loggedIn(*service_);
    EXPECT_EQ(loggedIn.login({"Awa", "secret-1"}).user.id, awa.id);
    EXPECT_TRUE(loggedIn.isAuthenticated());

    // This holder never logged in itself. Its user can come only from the session that loggedIn
    // wrote.
    AuthState other(*service_);
    other.checkAuth();
    ASSERT_TRUE(other.user());
    EXPECT_EQ(other.user()->id, awa.id);

    // The account is deleted: the next check of each holder ends the session.
    cashiers_->remove(awa.id);
    EXPECT_FALSE(loggedIn.validateSession());
    EXPECT_FALSE(loggedIn.user());
    EXPECT_TRUE(logged("[WARN] Session valid but user not found in DB. Clearing session."));
    EXPECT_EQ(storedSessionText(), "");
    // The other holder has kept its user in memory until now. The session was already cleared by
    // the first holder's check, and this check drops the user too.
    other.checkAuth();
    EXPECT_FALSE(other.user());
}

// A check that cannot read the account is no deleted account: the user is not let in, but the
// session stays for the next check, which finds the account again once the database reads.
TEST_F(AuthTest, ACheckThatCannotReadTheAccountKeepsTheSession)
{
    const domain::Cashier awa = addCashier("Awa", "secret-1");
    AuthState loggedIn(*service_);
    ASSERT_EQ(loggedIn.login({"Awa", "secret-1"}).user.id, awa.id);
    const std::string session = storedSessionText();
    ASSERT_NE(session, "");

    // Renaming the table makes reads of the account fail while the row and the session file stay
    // intact, so the failure can be undone below.
    database().ready().execute("ALTER TABLE cashiers RENAME TO cashiers_away");
    AuthState during(*service_);
    during.checkAuth();
    EXPECT_FALSE(during.user());
    EXPECT_EQ(storedSessionText(), session);
    // The missing warning shows that the failed read was not taken for an account that is not
    // there.
    EXPECT_FALSE(logged("[WARN] Session valid but user not found in DB. Clearing session."));

    database().ready().execute("ALTER TABLE cashiers_away RENAME TO cashiers");
    AuthState after(*service_);
    after.checkAuth();
    ASSERT_TRUE(after.user());
    EXPECT_EQ(after.user()->id, awa.id);
}

// The session file is the workstation user's to edit: its copy of the account grants nothing.
TEST_F(AuthTest, RightsComeFromTheStoredAccountNotFromTheSessionCopy)
{
    domain::Permissions canManage = domain::Permissions::none();
    // A single right makes the stored permissions differ from both none and all, so the comparison
    // below shows which copy was used.
    canManage.canManageProducts = true;
    const domain::Cashier awa = addCashier("Awa", "secret-1", canManage);
    AuthState state(*service_);
    state.login({"Awa", "secret-1"});

    Json edited = Json::parse(storedSessionText());
    // The role, the business and the permissions are forged while the id is left alone, so the
    // session still leads to Awa's account.
    edited["user"]["role"] = "admin";
    edited["user"]["businessId"] = "bus_someone_else";
    edited["user"]["permissions"] = domain::Permissions::all().toJSON();
    storeSessionText(edited.dump());
    state.checkAuth();
    ASSERT_TRUE(state.user());
    EXPECT_EQ(state.user()->role, domain::Field<std::string>("cashier"));
    EXPECT_EQ(state.user()->businessId, domain::Field<std::string>("bus_1"));
    EXPECT_EQ(state.user()->permissions, domain::Field<domain::Permissions>(canManage));

    // A right withdrawn meanwhile is gone at the next periodic check.
    cashiers_->update(awa.id, {.permissions = domain::Permissions::none()});
    // The session stays valid, but the check also replaces the user held in memory with the
    // account as it is stored now.
    EXPECT_TRUE(state.validateSession());
    EXPECT_FALSE(state.user()->permissionsOrNone().canManageProducts);
}

TEST_F(AuthTest, ExpiredSessionEndsAtTheNextCheckAndLogoutEndsItAtOnce)
{
    addCashier("Awa", "secret-1");
    AuthState state(*service_);
    state.login({"Awa", "secret-1"});
    ASSERT_TRUE(state.validateSession());

    Json session = Json::parse(storedSessionText());
    // The age is exactly seven days when written and can only grow before the check. The limit
    // itself is already expired, so no extra margin is needed.
    session["timestamp"] = common::toMillis(common::now()) - 604'800'000;
    storeSessionText(session.dump());
    EXPECT_FALSE(state.validateSession());
    EXPECT_FALSE(state.user());
    EXPECT_EQ(storedSessionText(), "");

    state.login({"Awa", "secret-1"});
    // This holder loads its user before the logout, so it has something in memory that the logout
    // cannot reach.
    AuthState other(*service_);
    other.checkAuth();
    ASSERT_TRUE(other.user());
    state.logout();
    EXPECT_FALSE(state.user());
    EXPECT_EQ(storedSessionText(), "");
    // Another holder learns of the logout at its next check.
    EXPECT_TRUE(other.user());
    EXPECT_FALSE(other.validateSession());
}

} // namespace
} // namespace tilva::accounts::test
