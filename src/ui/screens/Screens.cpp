/*
 * Connects each route of the application with a factory that builds its screen. The factories run
 * when the router asks for a screen, not at registration, and they hold the context by reference,
 * so the context must outlive the router's use of them. Routes for administrators are wrapped in a
 * check that runs at each build. The icons needed first can be prepared separately, before the
 * window opens.
 */
#include "ui/screens/Screens.h"

#include "ui/frame/AuthController.h"
#include "ui/frame/AuthGuard.h"
#include "ui/frame/Screen.h"
#include "ui/frame/SyncButton.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/caisse/CaisseScreen.h"
#include "ui/screens/cashiers/CashiersScreen.h"
#include "ui/screens/customers/CustomersScreen.h"
#include "ui/screens/dashboard/DashboardScreen.h"
#include "ui/screens/history/HistoryScreen.h"
#include "ui/screens/home/HomeScreen.h"
#include "ui/screens/journal/JournalScreen.h"
#include "ui/screens/login/LoginScreen.h"
#include "ui/screens/notfound/NotFoundScreen.h"
#include "ui/screens/pos/PosScreen.h"
#include "ui/screens/products/ProductsScreen.h"
#include "ui/screens/settings/SettingsScreen.h"
#include "ui/screens/stock/StockScreen.h"

namespace tilva::ui {

Router::ScreenFactory adminOnly(ScreenContext &context, Router::ScreenFactory factory)
{
    // The role is read when the screen is built, so the same registration serves whoever is logged
    // in at that time. The wrapped factory is not called for others, so nothing of the protected
    // screen is constructed.
    return [&context, factory = std::move(factory)](QWidget *parent) -> QWidget * {
        if (context.auth.isAdmin())
            return factory(parent);
        // The object name is what sets this blank screen apart from a real one.
        auto *gate = new Screen(parent);
        gate->setObjectName(QString::fromLatin1(kAdminGateName));
        return gate;
    };
}

// The sync button's icon is requested for every route; home and login add their own, and other
// routes add none. The route is normalised first, as the comparisons are exact.
void prepareScreenIcons(const QString &route, qreal devicePixelRatio)
{
    std::vector<IconRequest> icons{SyncButton::icon()};
    const QString path = normaliseRoute(route);
    const std::vector<IconRequest> screen = path == QLatin1String("/") ? HomeScreen::icons()
                                            : path == QLatin1String("/login")
                                                ? LoginScreen::icons()
                                                : std::vector<IconRequest>{};
    icons.insert(icons.end(), screen.begin(), screen.end());
    prepareIcons(icons, devicePixelRatio);
}

void registerScreens(Router &router, ScreenContext &context)
{
    router.registerRoute(QStringLiteral("/"),
                         [&context](QWidget *parent) { return new HomeScreen(context, parent); });
    router.registerRoute(QStringLiteral("/login"),
                         [&context](QWidget *parent) { return new LoginScreen(context, parent); });
    router.registerRoute(QStringLiteral("/pos"),
                         [&context](QWidget *parent) { return new PosScreen(context, parent); });
    router.registerRoute(QStringLiteral("/caisse"),
                         [&context](QWidget *parent) { return new CaisseScreen(context, parent); });
    router.registerRoute(QStringLiteral("/dashboard"), [&context](QWidget *parent) {
        return new DashboardScreen(context, parent);
    });
    router.registerRoute(QStringLiteral("/products"), [&context](QWidget *parent) {
        return new ProductsScreen(context, parent);
    });
    router.registerRoute(QStringLiteral("/stock"),
                         [&context](QWidget *parent) { return new StockScreen(context, parent); });
    router.registerRoute(QStringLiteral("/history"), [&context](QWidget *parent) {
        return new HistoryScreen(context, parent);
    });
    // Cashiers, settings and journal go through adminOnly; a new route for administrators has to
    // be wrapped in the same way, as registerRoute is given no role.
    router.registerRoute(QStringLiteral("/cashiers"),
                         adminOnly(context, [&context](QWidget *parent) {
                             return new CashiersScreen(context, parent);
                         }));
    router.registerRoute(QStringLiteral("/settings"),
                         adminOnly(context, [&context](QWidget *parent) {
                             return new SettingsScreen(context, parent);
                         }));
    router.registerRoute(QStringLiteral("/customers"), [&context](QWidget *parent) {
        return new CustomersScreen(context, parent);
    });
    router.registerRoute(QStringLiteral("/journal"),
                         adminOnly(context, [&context](QWidget *parent) {
                             return new JournalScreen(context, parent);
                         }));
}

Frame::Screens applicationScreens()
{
    // The not-found screen takes no context, so its factory captures nothing.
    return {&registerScreens, [](QWidget *parent) { return new NotFoundScreen(parent); }};
}

} // namespace tilva::ui
