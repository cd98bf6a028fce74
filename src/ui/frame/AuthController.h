#pragma once

#include "domain/Cashier.h"

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <future>
#include <optional>

class QTimer;

namespace tilva::accounts {
class AuthState;
}

namespace tilva::ui {

// The logged-in user as the whole window sees it. One instance per frame: a login, a logout or
// a session found expired is seen by every screen, the header and the guard at once. Every
// call to the core (the stored session, the accounts and bcrypt) runs on a worker; the answers
// come back on the GUI thread, to the receiver given, only while it lives.
class AuthController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthController)

public:
    static constexpr int kSessionCheckMs = 300000;

    using Failed = std::function<void(const QString &message)>;

    explicit AuthController(std::shared_ptr<accounts::AuthState> state, QObject *parent = nullptr);
    ~AuthController() override;

    const std::optional<domain::Cashier> &user() const { return user_; }
    // True until the first auth check has ended.
    bool isLoading() const { return loading_; }
    bool isAuthenticated() const { return user_.has_value(); }
    bool isAdmin() const { return user_ && user_->isAdmin(); }

    // Reads the stored session and checks that its user still exists; the user becomes the
    // session's copy, or nobody. Loading ends when the first check ends.
    void checkAuth();
    // The user the first auth check finds (or none), as soon as that check ends on its worker
    // and before its answer reaches the GUI thread: for work on a worker that reads what a
    // screen will show for that user, while the window is still being built. Not valid until
    // the first check has been started. Never to be waited on from the GUI thread.
    std::shared_future<std::optional<domain::Cashier>> firstCheck() const { return firstCheck_; }
    // The periodic check: nobody is logged in any more once the session has expired.
    void validateSession();

    // Logs in with the name and password exactly as typed. On refusal `failed` receives
    // "Identifiants incorrects".
    void login(const QString &username, const QString &password, QObject *receiver,
               std::function<void(const domain::Cashier &user)> done, Failed failed);
    // Creates the workstation's first administrator (role "admin", every permission, a new
    // "bus_" business). Neither logs in nor stores a session: see storeSession.
    void registerAdmin(const QString &username, const QString &email, const QString &password,
                       QObject *receiver, std::function<void(const domain::Cashier &user)> done,
                       Failed failed);
    // Writes a session record for `user`, stamped now, into the local key-value store.
    void storeSession(const domain::Cashier &user, QObject *receiver, std::function<void()> done);
    // Removes the stored session; nobody is logged in once it is gone.
    void logout(QObject *receiver, std::function<void()> done);
    // Whether a live administrator exists; a failed check answers false.
    void hasAnyAdmin(QObject *receiver, std::function<void(bool exists)> done);

    // Calls `callback` with the user now when one is logged in, otherwise the first time one
    // is, while `receiver` lives.
    void whenUserKnown(QObject *receiver,
                       std::function<void(const domain::Cashier &user)> callback);

    // Whether the periodic check is armed (it runs only while somebody is logged in).
    bool isSessionCheckArmed() const;

signals:
    void userChanged();
    void loadingChanged(bool loading);

private:
    // Takes the user and the loading flag from the auth state, which keeps a check that began
    // before a login or a logout from undoing it.
    void adoptState();
    void checkFailed(const QString &error);
    void setUser(std::optional<domain::Cashier> user);
    void setLoading(bool loading);

    // Shared with the workers, which may finish after the controller is gone.
    std::shared_ptr<accounts::AuthState> state_;
    std::optional<domain::Cashier> user_;
    bool loading_ = true;
    std::shared_future<std::optional<domain::Cashier>> firstCheck_;
    QTimer *sessionTimer_;
};

} // namespace tilva::ui
