/*
 * Decides whether the window's content may be seen on the current route, and navigates away when
 * it may not. decideGuard is a pure function of a GuardState snapshot; AuthGuard takes that
 * snapshot from the controller and router and acts on it at each of their signals.
 */
#include "ui/frame/AuthGuard.h"

#include "ui/frame/AuthController.h"
#include "ui/frame/Router.h"

#include <QWidget>

namespace tilva::ui {

bool isPublicRoute(const QString &route)
{
    return route == QLatin1String("/login") || route == QLatin1String("/login/");
}

bool isAdminRoute(const QString &route)
{
    const QString normalised = normaliseRoute(route);
    return normalised == QLatin1String("/cashiers") || normalised == QLatin1String("/settings")
           || normalised == QLatin1String("/journal");
}

// The order of the tests matters. On "/settings" with the check over, a visitor gets
// RedirectToLogin before the role is looked at, a logged-in cashier gets RedirectHome, and an
// administrator gets Show.
GuardDecision decideGuard(const GuardState &state)
{
    if (isPublicRoute(state.route) || state.loading)
        return GuardDecision::Show;
    if (!state.authenticated)
        return GuardDecision::RedirectToLogin;
    if (isAdminRoute(state.route) && !state.admin)
        return GuardDecision::RedirectHome;
    return GuardDecision::Show;
}

AuthGuard::AuthGuard(AuthController &auth, Router &router, QWidget *content, QObject *parent)
    : QObject(parent)
    , auth_(&auth)
    , router_(&router)
    , content_(content)
{
    connect(&auth, &AuthController::userChanged, this, &AuthGuard::evaluate);
    connect(&auth, &AuthController::loadingChanged, this, &AuthGuard::evaluate);
    connect(&router, &Router::routeChanged, this, &AuthGuard::evaluate);
}

GuardState AuthGuard::state() const
{
    // If the controller is gone, the default `loading = true` stands and the decision is Show, so
    // no redirection happens.
    GuardState s;
    if (auth_) {
        s.loading = auth_->isLoading();
        s.authenticated = auth_->isAuthenticated();
        s.admin = auth_->isAdmin();
    }
    if (router_)
        s.route = router_->currentRoute();
    return s;
}

GuardDecision AuthGuard::decision() const
{
    return decideGuard(state());
}

void AuthGuard::evaluate()
{
    // An empty route means there is nothing to judge yet.
    if (!router_ || router_->currentRoute().isEmpty())
        return;
    const GuardState s = state();
    const GuardDecision decision = decideGuard(s);
    // Hidden before navigating, so the refused screen is not left visible; a later evaluation on
    // the new route shows the content again.
    if (content_)
        content_->setVisible(decision == GuardDecision::Show);
    switch (decision) {
    case GuardDecision::RedirectToLogin:
        router_->navigate(QStringLiteral("/login"));
        break;
    case GuardDecision::RedirectHome:
        router_->navigate(QStringLiteral("/"));
        break;
    case GuardDecision::Show:
        // An administrators' route opened while the check was running holds a placeholder;
        // the real screen is built now that the user is known to be an administrator.
        if (!s.loading && s.admin && isAdminRoute(s.route) && router_->currentScreen()
            && router_->currentScreen()->objectName() == QLatin1String(kAdminGateName)) {
            // The object name test limits this to the placeholder; otherwise every later signal
            // would rebuild the screen.
            router_->reloadAt(s.route);
        }
        break;
    }
}

} // namespace tilva::ui
