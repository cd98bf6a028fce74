/*
 * Keeps the GUI thread's copy of the logged-in user and the loading flag, and runs the slow
 * account calls on workers. Each call captures its own `state_` pointer, works on the shared auth
 * state through Background, and comes back on the GUI thread. Checks, logins and logouts then copy
 * the outcome into `user_` and `loading_` through adoptState, whose setters emit signals only on a
 * real change. The session timer follows `user_`, so it needs no separate start or stop calls.
 */
#include "ui/frame/AuthController.h"

#include "accounts/AuthState.h"
#include "accounts/HybridSessionService.h"
#include "accounts/SessionRecord.h"
#include "common/Logger.h"
#include "ui/frame/Background.h"

#include <QThreadPool>
#include <QTimer>

#include <future>
#include <optional>

namespace tilva::ui {

namespace {

// Runs the check on a worker and, when asked, tells whom it found to those who read ahead: its
// user, or nobody when it fails. A failure is thrown again.
void checkTelling(accounts::AuthState &state, std::promise<std::optional<domain::Cashier>> *told)
{
    try {
        state.checkAuth();
    } catch (...) {
        // The promise is fulfilled before the rethrow, so a worker waiting on firstCheck() gets
        // "nobody" instead of a broken promise. The rethrow then lets Background route the failure
        // to checkFailed.
        if (told)
            told->set_value(std::nullopt);
        throw;
    }
    if (told)
        told->set_value(state.user());
}

} // namespace

AuthController::AuthController(std::shared_ptr<accounts::AuthState> state, QObject *parent)
    : QObject(parent)
    , state_(std::move(state))
    , sessionTimer_(new QTimer(this))
{
    // 300000 ms is five minutes; the timer repeats until setUser stops it.
    sessionTimer_->setInterval(kSessionCheckMs);
    connect(sessionTimer_, &QTimer::timeout, this, &AuthController::validateSession);
}

AuthController::~AuthController() = default;

bool AuthController::isSessionCheckArmed() const
{
    return sessionTimer_->isActive();
}

void AuthController::adoptState()
{
    // The user goes first. If loading ended while `user_` was still empty, AuthGuard would see a
    // finished check with nobody logged in and redirect a valid session to "/login".
    setUser(state_->user());
    setLoading(state_->loading());
}

void AuthController::setUser(std::optional<domain::Cashier> user)
{
    // An unchanged user emits nothing, so the periodic check does not disturb the screens.
    // Changing from one user to another does emit, but leaves the running timer's phase alone.
    if (user == user_)
        return;
    user_ = std::move(user);
    // The periodic check runs only while somebody is logged in.
    if (user_ && !sessionTimer_->isActive())
        sessionTimer_->start();
    else if (!user_)
        sessionTimer_->stop();
    emit userChanged();
}

void AuthController::setLoading(bool loading)
{
    if (loading == loading_)
        return;
    loading_ = loading;
    emit loadingChanged(loading);
}

void AuthController::checkAuth()
{
    auto state = state_;
    // Only the first check tells its user ahead; the worker keeps the promise alive.
    std::shared_ptr<std::promise<std::optional<domain::Cashier>>> told;
    // `firstCheck_` is invalid only before the first call. Later calls leave `told` null, so
    // checkTelling skips the promise, which can be set only once.
    if (!firstCheck_.valid()) {
        told = std::make_shared<std::promise<std::optional<domain::Cashier>>>();
        firstCheck_ = told->get_future().share();
    }
    Background::run(
        this, [state, told] { checkTelling(*state, told.get()); }, [this] { adoptState(); },
        [this](const QString &error) { checkFailed(error); });
}

void AuthController::checkFailed(const QString &error)
{
    common::logger().error("Error checking auth:", error.toStdString());
    // A check that fails counts as nobody logged in, and loading still ends, so the guard can go
    // on to "/login".
    setUser(std::nullopt);
    setLoading(false);
}

void AuthController::validateSession()
{
    auto state = state_;
    // The bool is ignored because adoptState reads the outcome from the state itself. A failure is
    // only logged: the current user stays logged in and the timer tries again.
    Background::run(
        this, [state] { return state->validateSession(); }, [this](bool) { adoptState(); },
        [](const QString &error) {
            common::logger().error("Error checking auth:", error.toStdString());
        });
}

void AuthController::login(const QString &username, const QString &password, QObject *receiver,
                           std::function<void(const domain::Cashier &user)> done, Failed failed)
{
    auto state = state_;
    QPointer<QObject> to(receiver);
    accounts::Credentials credentials{username.toStdString(), password.toStdString()};
    // The guard is the controller, not `receiver`, so the login is adopted even if the screen that
    // asked has gone. `to` is tested after adoptState because its signals may destroy that screen.
    // A null receiver means neither callback is called. An exception thrown by `done` is caught by
    // Background and reported through `failed`.
    Background::run(
        this, [state, credentials] { return state->login(credentials); },
        [this, to, done = std::move(done)](accounts::LoginResult result) {
            adoptState();
            if (to && done)
                done(result.user);
        },
        [this, to, failed = std::move(failed)](const QString &error) {
            adoptState();
            if (to && failed)
                failed(error);
        });
}

void AuthController::registerAdmin(const QString &username, const QString &email,
                                   const QString &password, QObject *receiver,
                                   std::function<void(const domain::Cashier &user)> done,
                                   Failed failed)
{
    auto state = state_;
    QPointer<QObject> to(receiver);
    // There is no adoptState here, since creating the account leaves the current user as it was.
    // The strings are converted before the work is queued, so the worker holds its own copies.
    Background::run(
        this,
        [state, u = username.toStdString(), e = email.toStdString(), p = password.toStdString()] {
            return state->registerUser(u, e, p);
        },
        [to, done = std::move(done)](domain::Cashier created) {
            if (to && done)
                done(created);
        },
        [to, failed = std::move(failed)](const QString &error) {
            if (to && failed)
                failed(error);
        });
}

void AuthController::storeSession(const domain::Cashier &user, QObject *receiver,
                                  std::function<void()> done)
{
    QPointer<QObject> to(receiver);
    // Stamped here, before queuing, so the session's time is that of the call and not of the
    // moment a worker gets free. `user_` is not touched.
    const accounts::SessionRecord record = accounts::SessionRecord::forUser(user, common::now());
    auto finish = [to, done = std::move(done)] {
        if (to && done)
            done();
    };
    // The store reports its own failures on the console and never throws; the caller goes on
    // either way, as it would after a failed write to the browser's store.
    Background::run(
        this, [record, sessions = state_->sessions()] { sessions.saveToLocalStorage(record); },
        finish,
        [finish](const QString &error) {
            common::logger().error("Erreur sauvegarde localStorage:", error.toStdString());
            finish();
        });
}

void AuthController::logout(QObject *receiver, std::function<void()> done)
{
    auto state = state_;
    QPointer<QObject> to(receiver);
    // Shared by both endings: even after a failed logout the state is read again and `done` runs,
    // so the caller cannot tell the two apart.
    auto finish = [this, to, done = std::move(done)] {
        adoptState();
        if (to && done)
            done();
    };
    Background::run(
        this, [state] { state->logout(); }, finish,
        [finish](const QString &error) {
            common::logger().error("Erreur lors de la déconnexion", error.toStdString());
            finish();
        });
}

void AuthController::hasAnyAdmin(QObject *receiver, std::function<void(bool exists)> done)
{
    auto state = state_;
    QPointer<QObject> to(receiver);
    auto answer = [to, done = std::move(done)](bool exists) {
        if (to && done)
            done(exists);
    };
    Background::run(
        this, [state] { return state->hasAnyAdmin(); }, answer,
        [answer](const QString &error) {
            common::logger().error("Error checking admin existence:", error.toStdString());
            answer(false);
        });
}

void AuthController::whenUserKnown(QObject *receiver,
                                   std::function<void(const domain::Cashier &user)> callback)
{
    // With a user already known, the callback runs synchronously, before this method returns.
    if (user_) {
        callback(*user_);
        return;
    }
    // The lambda needs its own connection, which exists only once connect has returned; the shared
    // pointer lets it be filled in afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &AuthController::userChanged, receiver,
                          [this, connection, callback = std::move(callback)] {
                              // A logout emits userChanged too; the connection stays in place
                              // until a user appears.
                              if (!user_)
                                  return;
                              // Disconnected before the call, so a callback that changes the user
                              // is not entered a second time.
                              disconnect(*connection);
                              callback(*user_);
                          });
}

} // namespace tilva::ui
