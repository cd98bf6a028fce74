#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace tilva::ui {

class AuthController;
class Router;

// The object name of the placeholder that stands for an administrators' screen until the check
// has said who is logged in.
inline constexpr const char *kAdminGateName = "AdminGate";

// The routes open to somebody who is not logged in.
bool isPublicRoute(const QString &route);
// The routes only an administrator may open.
bool isAdminRoute(const QString &route);

struct GuardState
{
    bool loading = true;
    bool authenticated = false;
    bool admin = false;
    QString route;
};

enum class GuardDecision {
    Show,            // the frame and its screen
    RedirectToLogin, // nothing is shown; the window goes to "/login"
    RedirectHome,    // nothing is shown; the window goes to "/"
};

// Shows while the check is loading, on a public route, or for a logged-in user; sends anybody
// else to "/login", and a logged-in user who is not an administrator away from the
// administrators' routes to "/". A logged-in user who opens "/login" stays there.
GuardDecision decideGuard(const GuardState &state);

// Applies decideGuard each time the user, the loading flag or the route changes: it hides
// `content` and navigates within the window (no reload) when the decision is a redirection.
// An administrators' screen opened before the check ended is built again once it says who
// is logged in.
class AuthGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthGuard)

public:
    AuthGuard(AuthController &auth, Router &router, QWidget *content, QObject *parent = nullptr);

    GuardDecision decision() const;
    // Re-reads the state and acts on it.
    void evaluate();

private:
    GuardState state() const;

    QPointer<AuthController> auth_;
    QPointer<Router> router_;
    QPointer<QWidget> content_;
    bool sawLoading_ = false;
};

} // namespace tilva::ui
