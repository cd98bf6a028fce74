/*
 * Drives a real window over a throwaway data folder to pin down which screen a route ends on and
 * what stands around it, for nobody, a cashier and an administrator. A test that needs a logged-in
 * start puts the account and its session in storage first, because the window's auth check begins
 * as the window is built. It then opens a route, looks at what must hold while the check still
 * runs, and polls with the QTRY macros for what must hold once it has ended. The later tests cover
 * logout, expiry, a full reload and the start of network watching.
 */
#include "ScreenTestSupport.h"

#include "accounts/AuthState.h"
#include "accounts/HybridSessionService.h"
#include "accounts/SessionRecord.h"
#include "app/Shop.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/LocalStorage.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/AuthGuard.h"
#include "ui/frame/Connectivity.h"
#include "ui/frame/Frame.h"
#include "ui/frame/GlobalHeader.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Theme.h"
#include "ui/screens/Screens.h"
#include "ui/screens/home/HomeCards.h"
#include "ui/screens/home/HomeScreen.h"
#include "ui/screens/login/LoginScreen.h"
#include "ui/screens/notfound/NotFoundScreen.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <future>
#include <optional>
#include <string>

using namespace tilva;
using namespace tilva::testing;
using ui::HomeScreen;
using ui::LoginScreen;

namespace {

// Gives null when the current screen is of another type, so a bare QVERIFY on it also checks the
// type. Call it again after a navigation rather than keeping the pointer, since another screen may
// be current by then.
template<typename T>
T *screenOf(const Window &w)
{
    return qobject_cast<T *>(w.window->router()->currentScreen());
}

// isVisibleTo() asks whether the header would show if the window did, so the answer depends on the
// header's own hidden state and not on the window being on screen. No header at all counts as not
// shown.
bool headerShown(const Window &w)
{
    return w.frame->header() && w.frame->header()->isVisibleTo(w.window.get());
}

} // namespace

class FrameTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::applyTheme(*qApp); }

    // Qt Test runs init() and cleanup() around each test function and each data row, so no account
    // or session leaks from one case to the next. A test's Window is a local, destroyed when the
    // function returns and therefore before cleanup() deletes the folder under it.
    void init() { folder_ = std::make_unique<DataFolder>(); }
    void cleanup() { folder_.reset(); }

    // Without a session the screen shows while the check runs, then the window goes to login.
    void withoutSessionTheGuardSendsToLogin()
    {
        Window w(*folder_);
        w.open(QStringLiteral("/pos"));
        // A plain compare, without waiting: the requested route has to be in place while the check
        // is still loading. The QTRY line further down runs the event loop, which lets the check
        // end and the redirect happen.
        QCOMPARE(w.route(), QStringLiteral("/pos"));
        QVERIFY(w.frame->auth().isLoading());
        QTRY_COMPARE(w.route(), QStringLiteral("/login"));
        QVERIFY(screenOf<LoginScreen>(w));
        QTRY_VERIFY(screenOf<LoginScreen>(w)->isLoaded());
        QVERIFY(!headerShown(w));
    }

    // Both spellings must end up as "/login": the trailing slash is dropped from the route, and
    // neither one is treated as a guarded page.
    void loginRoutesStayWithoutSession_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("plain") << "/login";
        QTest::newRow("trailing slash") << "/login/";
    }

    void loginRoutesStayWithoutSession()
    {
        QFETCH(QString, route);
        Window w(*folder_);
        w.open(route);
        QTRY_VERIFY(w.authReady());
        // One more turn of the event loop after the check has ended, so that a redirect queued by
        // its result would have run before the route is compared.
        QCoreApplication::processEvents();
        QCOMPARE(w.route(), QStringLiteral("/login"));
        QVERIFY(screenOf<LoginScreen>(w));
    }

    // A session whose text is not JSON counts as none.
    void unreadableSessionSendsToLogin()
    {
        // Written straight under the session's key, past the session service, because the service
        // would store a well-formed record.
        folder_->localStorage().setItem("tilva_session", "{pas du json");
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        QTRY_COMPARE(w.route(), QStringLiteral("/login"));
    }

    void validSessionShowsTheScreenWithTheHeader()
    {
        folder_->storeSession(folder_->createAccount("awa", "secret1", false));
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        QTRY_VERIFY(w.authReady());
        // The cast is tested before isLoaded() because it gives null until the home screen is the
        // current one. The wait therefore covers both the change of screen and the loading of its
        // data.
        QTRY_VERIFY(screenOf<HomeScreen>(w) && screenOf<HomeScreen>(w)->isLoaded());
        QCOMPARE(w.route(), QStringLiteral("/"));
        QVERIFY(headerShown(w));
        QCOMPARE(w.frame->header()->height(), ui::GlobalHeader::kHeight);
        QVERIFY(w.frame->header()->syncButton());
    }

    // A logged-in user on "/login" sees the login screen, without the header.
    void loggedInUserMayOpenLogin()
    {
        folder_->storeSession(folder_->createAccount("awa", "secret1", false));
        Window w(*folder_);
        w.open(QStringLiteral("/login"));
        QTRY_VERIFY(w.frame->auth().isAuthenticated());
        QCOMPARE(w.route(), QStringLiteral("/login"));
        QVERIFY(!headerShown(w));
        // The header object outlives the login route, but its sync button does not: syncButton()
        // is null here, so callers have to test it.
        QVERIFY(!w.frame->header()->syncButton());
    }

    // The unknown route is kept as it was asked for instead of being rewritten to "/", and the
    // not-found screen takes the place of the content, inside the usual frame.
    void unknownRouteShowsNotFoundUnderTheHeader()
    {
        folder_->storeSession(folder_->createAccount("awa", "secret1", false));
        Window w(*folder_);
        w.open(QStringLiteral("/nulle-part"));
        QTRY_VERIFY(w.frame->auth().isAuthenticated());
        QCOMPARE(w.route(), QStringLiteral("/nulle-part"));
        QVERIFY(screenOf<ui::NotFoundScreen>(w));
        QVERIFY(headerShown(w));
    }

    // "Tilva" in the header leads home from any screen, the not-found one included.
    void theNameInTheHeaderLeadsHome()
    {
        folder_->storeSession(folder_->createAccount("awa", "secret1", false));
        // Each pass builds its own window on the same folder, so the one stored session serves
        // both. The first route has no screen of its own and the second has one.
        for (const QString &route : {QStringLiteral("/nulle-part"), QStringLiteral("/pos")}) {
            Window w(*folder_);
            w.open(route);
            // The title can be clicked once the header is shown, which takes a finished check that
            // found a user.
            QTRY_VERIFY(headerShown(w));
            QCOMPARE(w.route(), route);
            QTest::mouseClick(w.frame->header()->title(), Qt::LeftButton);
            QTRY_COMPARE(w.route(), QStringLiteral("/"));
        }
    }

    // The first route is opened while the check may still be running, the two others when the user
    // is already known to be a cashier, so both paths of the guard are taken. "/cashiers/" also
    // shows that a trailing slash does not get past it.
    void administratorsRoutesSendCashiersHome()
    {
        folder_->storeSession(folder_->createAccount("awa", "secret1", false));
        Window w(*folder_);
        w.open(QStringLiteral("/settings"));
        QTRY_COMPARE(w.route(), QStringLiteral("/"));
        w.window->navigate(QStringLiteral("/cashiers/"));
        QTRY_COMPARE(w.route(), QStringLiteral("/"));
        w.window->navigate(QStringLiteral("/journal"));
        QTRY_COMPARE(w.route(), QStringLiteral("/"));
    }

    // An administrators' screen opened while the check runs is built once it has found an
    // administrator; a cashier never gets it built.
    void administratorsScreenWaitsForTheCheck_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::newRow("admin") << true;
        QTest::newRow("cashier") << false;
    }

    void administratorsScreenWaitsForTheCheck()
    {
        QFETCH(bool, admin);
        folder_->storeSession(folder_->createAccount("awa", "secret1", admin));
        Window w(*folder_);
        // Counts the calls of the factory. The final route alone could not tell a screen that was
        // built and then left from one that was not built.
        int built = 0;
        // Registered before the route is opened, so that opening it reaches this factory.
        // adminOnly() wraps the factory and decides from the frame's context when it may run; the
        // new widget takes the given parent, which owns it.
        w.window->router()->registerRoute(
            QStringLiteral("/cashiers"),
            ui::adminOnly(w.frame->context(), [&built](QWidget *parent) {
                ++built;
                auto *screen = new QWidget(parent);
                screen->setObjectName(QStringLiteral("CashiersForTest"));
                return screen;
            }));
        w.open(QStringLiteral("/cashiers"));
        // Read right after opening, while the role is still unknown: a placeholder screen with the
        // gate's name stands in for the real one.
        QCOMPARE(w.window->router()->currentScreen()->objectName(),
                 QString::fromLatin1(ui::kAdminGateName));
        QTRY_VERIFY(w.authReady());
        if (admin) {
            QTRY_COMPARE(w.window->router()->currentScreen()->objectName(),
                         QStringLiteral("CashiersForTest"));
            QCOMPARE(w.route(), QStringLiteral("/cashiers"));
        } else {
            QTRY_COMPARE(w.route(), QStringLiteral("/"));
        }
        // An administrator gets exactly one build, so the end of the check does not create the
        // screen twice; a cashier gets none.
        QCOMPARE(built, admin ? 1 : 0);
    }

    // The session's user deleted since: the check removes the session and sends to login.
    void sessionOfADeletedUserEnds()
    {
        const domain::Cashier awa = folder_->createAccount("awa", "secret1", false);
        folder_->storeSession(awa);
        // Removed before the window exists: its first auth check starts as it is built.
        app::Shop(folder_->workspace()).cashierRepository()->remove(awa.id);
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        QTRY_COMPARE(w.route(), QStringLiteral("/login"));
        // A new service on the same storage sees what was really written there: the session is
        // erased, not merely ignored by this window.
        QVERIFY(!accounts::HybridSessionService(folder_->localStorage()).getSession());
    }

    void menuCardsFollowTheRole_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("titles");
        // The order matters, since the shown titles are compared as a list and not as a set.
        const QStringList everyone
            = {QStringLiteral("Nouvelle Vente"),   QStringLiteral("Caisse"),
               QStringLiteral("Produits & Stock"), QStringLiteral("Tableau de Bord"),
               QStringLiteral("Historique"),       QStringLiteral("Clients")};
        QTest::newRow("cashier") << false << everyone;
        // The administrator manages products: the "Stock" card follows theirs.
        QStringList forAdmin = everyone;
        // Index 3 is just after "Produits & Stock", which is at index 2, and pushes "Tableau de
        // Bord" to 4. With the three titles appended below, the administrator has 6 + 1 + 3 = 10
        // cards.
        forAdmin.insert(3, QStringLiteral("Stock"));
        QTest::newRow("admin") << true
                               << (forAdmin
                                   + QStringList{QStringLiteral("Caissiers"),
                                                 QStringLiteral("Paramètres"),
                                                 QStringLiteral("Journal")});
    }

    void menuCardsFollowTheRole()
    {
        QFETCH(bool, admin);
        QFETCH(QStringList, titles);
        folder_->storeSession(folder_->createAccount("awa", "secret1", admin));
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        QTRY_VERIFY(screenOf<HomeScreen>(w) && screenOf<HomeScreen>(w)->isLoaded());
        // Taken once the screen has loaded and used until the key press below changes the route;
        // neither this pointer nor its cards are touched after that.
        HomeScreen *home = screenOf<HomeScreen>(w);
        QStringList shown;
        for (ui::MenuCard *card : home->menuCards())
            shown << card->title();
        QCOMPARE(shown, titles);
        QCOMPARE(home->findChild<QLabel *>(QStringLiteral("HomeUserName"))->text(),
                 QStringLiteral("awa"));
        QCOMPARE(home->findChild<QLabel *>(QStringLiteral("HomeUserRole"))->text(),
                 admin ? QStringLiteral("• Administrateur") : QStringLiteral("• Caissier"));

        // Keyboard: a card takes the focus and Enter opens its screen.
        ui::MenuCard *first = home->menuCards().first();
        QCOMPARE(first->focusPolicy(), Qt::StrongFocus);
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QTRY_COMPARE(w.route(), QStringLiteral("/pos"));
    }

    // An administrator is used because all three figures are then shown, which is what the three
    // columns of the wide layout count on.
    void homeLaysOutByWidth()
    {
        folder_->storeSession(folder_->createAccount("awa", "secret1", true));
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        QTRY_VERIFY(screenOf<HomeScreen>(w) && screenOf<HomeScreen>(w)->isLoaded());
        HomeScreen *home = screenOf<HomeScreen>(w);
        w.window->resize(1200, 800);
        QTRY_COMPARE(home->menuColumns(), 2);
        QCOMPARE(home->figureColumns(), 3);
        // Qt does not resize a widget below its minimum size, so the minimum is lifted before
        // asking for a width of 600.
        w.window->setMinimumSize(0, 0);
        w.window->resize(600, 800);
        QTRY_COMPARE(home->menuColumns(), 1);
        QCOMPARE(home->figureColumns(), 1);
        QTRY_VERIFY(!w.frame->header()->syncButton()->isLabelShown());
    }

    void logoutGoesToLogin()
    {
        folder_->storeSession(folder_->createAccount("awa", "secret1", false));
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        QTRY_VERIFY(screenOf<HomeScreen>(w) && screenOf<HomeScreen>(w)->isLoaded());
        QTest::mouseClick(screenOf<HomeScreen>(w)->logoutButton(), Qt::LeftButton);
        QTRY_COMPARE(w.route(), QStringLiteral("/login"));
        QVERIFY(!w.frame->auth().isAuthenticated());
        // Logging out also stops the periodic check, so no later check runs for a session that is
        // gone.
        QVERIFY(!w.frame->auth().isSessionCheckArmed());
        QVERIFY(!accounts::HybridSessionService(folder_->localStorage()).getSession());
        QVERIFY(!headerShown(w));
    }

    // A session that ends while the window is open ends at the next periodic check.
    void periodicCheckEndsAnExpiredSession()
    {
        const domain::Cashier awa = folder_->createAccount("awa", "secret1", false);
        folder_->storeSession(awa);
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        // The first check has to accept the session before it is aged; otherwise the redirect
        // below could come from that check and not from the periodic one.
        QTRY_VERIFY(w.frame->auth().isAuthenticated());
        QVERIFY(w.frame->auth().isSessionCheckArmed());

        // Written eight days ago.
        accounts::HybridSessionService(folder_->localStorage())
            .saveSession(
                accounts::SessionRecord::forUser(awa, common::now() - std::chrono::hours(24 * 8)));
        // Calls the periodic check's work directly instead of waiting for its timer. The record
        // saved above is 24 * 8 = 192 hours old.
        w.frame->auth().validateSession();
        QTRY_COMPARE(w.route(), QStringLiteral("/login"));
        QVERIFY(!w.frame->auth().isSessionCheckArmed());
        QVERIFY(!accounts::HybridSessionService(folder_->localStorage()).getSession());
    }

    // The reload builds a new auth state that reads the stored session again.
    void fullReloadReadsTheSessionAgain()
    {
        Window w(*folder_);
        const domain::Cashier awa = folder_->createAccount("awa", "secret1", false);
        w.open(QStringLiteral("/login"));
        QTRY_VERIFY(w.authReady());
        // Kept for its address alone. The reload replaces the controller, so the pointer must not
        // be followed afterwards.
        ui::AuthController *before = &w.frame->auth();
        // Stored after the first check has ended without a user, so the login seen below can come
        // from the reload's check alone.
        folder_->storeSession(awa);
        w.frame->reloadAt(QStringLiteral("/"));
        QVERIFY(&w.frame->auth() != before);
        // The count starts at 1 with the window's first build, so a single reload makes it 2.
        QCOMPARE(w.frame->buildCount(), 2);
        QTRY_VERIFY(w.frame->auth().isAuthenticated());
        QTRY_VERIFY(screenOf<HomeScreen>(w) && screenOf<HomeScreen>(w)->isLoaded());
        QVERIFY(headerShown(w));
    }

    // The first check tells its user to the workers as soon as it ends, also when it finds
    // nobody; a reload's new check tells its own, and a controller never asked tells nothing.
    void firstCheckTellsItsUserAhead()
    {
        Window w(*folder_);
        // This controller is built but not asked to check anything, so its future has no shared
        // state and valid() is false. Calling get() or wait_for() on such a future is not allowed,
        // hence the valid() test in the lambda below.
        QVERIFY(
            !ui::AuthController(std::make_shared<accounts::AuthState>(w.services->authService()))
                 .firstCheck()
                 .valid());

        const auto told = [&w] {
            // Fetched anew on each call, since a reload brings another controller with its own
            // future. wait_for() blocks this thread without running its event loop, so the result
            // has to be delivered by the worker itself and not by an event queued to the window.
            const auto future = w.frame->auth().firstCheck();
            return future.valid()
                           && future.wait_for(std::chrono::seconds(10)) == std::future_status::ready
                       ? std::optional(future.get())
                       : std::nullopt;
        };
        const std::optional<std::optional<domain::Cashier>> none = told();
        QVERIFY(none);
        QVERIFY(!*none);

        folder_->storeSession(folder_->createAccount("awa", "secret1", false));
        w.frame->reloadAt(QStringLiteral("/"));
        const std::optional<std::optional<domain::Cashier>> awa = told();
        QVERIFY(awa && *awa);
        QCOMPARE((*awa)->username.valueOr(std::string()), std::string("awa"));
        QTRY_VERIFY(w.authReady());
    }

    // The network-status plugin is loaded once the window has been painted, not before its
    // first screen; a window that is never painted follows the status after a while all the same.
    void systemStatusIsFollowedAfterTheFirstPaint()
    {
        Window painted(*folder_);
        painted.window->navigate(QStringLiteral("/login"));
        QCoreApplication::processEvents();
        QVERIFY(!painted.frame->connectivity().isWatchingSystem());
        // grab() renders the window into a pixmap, which paints it without putting it on screen.
        // The event loop then gets a turn for what the paint has queued.
        painted.window->grab();
        QCoreApplication::processEvents();
        QVERIFY(painted.frame->connectivity().isWatchingSystem());

        Window hidden(*folder_);
        hidden.window->navigate(QStringLiteral("/login"));
        // Three times the fallback delay leaves a slow machine some margin. The check after it
        // confirms that the window was still hidden, so showing it cannot have been the trigger.
        QTRY_VERIFY_WITH_TIMEOUT(hidden.frame->connectivity().isWatchingSystem(),
                                 3 * ui::MainWindow::kFirstPaintFallbackMs);
        QVERIFY(!hidden.window->isVisible());
    }

private:
    std::unique_ptr<DataFolder> folder_;
};

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(FrameTest)
#include "FrameTest.moc"
