/*
 * Drives the application window by route and looks at the screen the router then holds. A test
 * writes accounts, products and a session into a data folder, opens a Window on that folder, and
 * moves about by clicks or by navigate(). The data is stored before the window opens, so the
 * window starts as the stored user. Screens load in their own time, so the tests poll for a loaded
 * screen before they touch it.
 */
#include "../ScreenTestSupport.h"

#include "app/Shop.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Theme.h"
#include "ui/screens/home/HomeCards.h"
#include "ui/screens/home/HomeScreen.h"
#include "ui/screens/pos/PosScreen.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/screens/products/ProductsScreen.h"
#include "ui/widgets/CardGridView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tilva;
using namespace tilva::testing;

class RoutesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::applyTheme(*qApp); }
    // Qt Test runs init and cleanup around each test function, and for a data-driven one around
    // each of its rows, so no account, session or cart passes from one row to the next.
    void init() { folder_ = std::make_unique<DataFolder>(); }
    // The Window of a test is a local object, so it is gone before the folder it was opened on is
    // dropped here.
    void cleanup() { folder_.reset(); }

    // Led to a screen from a home card, or home by a back arrow, the keys go where one types
    // first there, never to the header's "Synchroniser".
    void theFocusLandsWhereOneTypesFirst_data()
    {
        // The route is both the goal to reach and the key by which the home card is found; the
        // second column is the accessible name of the widget that must end up with the focus.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("focused");
        QTest::newRow("point of sale") << "/pos"
                                       << "Rechercher un produit";
        QTest::newRow("history") << "/history"
                                 << "Rechercher une vente";
        QTest::newRow("back home") << "/"
                                   << "Nouvelle Vente";
    }

    void theFocusLandsWhereOneTypesFirst()
    {
        QFETCH(QString, route);
        QFETCH(QString, focused);
        folder_->storeSession(folder_->createAccount("awa", "secret1", true, "bus_1"));
        Window w(*folder_);
        // The start must differ from the goal, or there would be no move to test: the goal "/"
        // starts on /history, and the two other goals start on home.
        w.open(route == QStringLiteral("/") ? QStringLiteral("/history") : QStringLiteral("/"));
        // Qt reports no focus widget while none of the program's windows is active, so the focus
        // checks below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QTRY_VERIFY(w.authReady() && w.window->router()->isCurrentLoaded());
        // The screen on show decides the way: home leads on by a card, another screen leads back
        // by its arrow.
        if (auto *home = qobject_cast<ui::HomeScreen *>(w.window->router()->currentScreen())) {
            ui::MenuCard *card = nullptr;
            // Keeps the card that leads to the goal. With no such card the pointer stays null and
            // the check below stops the test before the click.
            for (ui::MenuCard *c : home->menuCards())
                card = c->route() == route ? c : card;
            QVERIFY(card);
            QTest::mouseClick(card, Qt::LeftButton);
        } else {
            QTest::mouseClick(w.window->router()->currentScreen()->findChild<QToolButton *>(
                                  QStringLiteral("BackButton")),
                              Qt::LeftButton);
        }
        QTRY_COMPARE(w.route(), route);
        QTRY_VERIFY(w.window->router()->isCurrentLoaded());
        // The next check dereferences the focus widget at each try, so there has to be one first.
        QTRY_VERIFY(QApplication::focusWidget());
        QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), focused);
        // A widget of the frame could bear the same accessible name, so the focused one must also
        // lie inside the routed screen.
        QVERIFY(w.window->router()->currentScreen()->isAncestorOf(QApplication::focusWidget()));
    }

    // The point of sale reads the window's user's catalogue; its arrow goes home.
    void thePointOfSaleOpensOnTheUsersCatalogue()
    {
        const domain::Cashier awa = folder_->createAccount("awa", "secret1", false, "bus_1");
        {
            // The block ends this shop before the window opens on the same folder; what the window
            // shows was therefore read from storage.
            app::Shop services(folder_->workspace());
            services.productRepository()->save(domain::Product(
                {.id = "prod_1", .name = "Riz", .price = 4500, .stock = 4, .businessId = "bus_1"}));
            services.productRepository()->save(domain::Product({.id = "prod_2",
                                                                .name = "Sucre",
                                                                .price = 900,
                                                                .stock = 4,
                                                                .businessId = "bus_2"}));
        }
        folder_->storeSession(awa);
        Window w(*folder_);
        w.open(QStringLiteral("/pos"));
        ui::PosScreen *pos = nullptr;
        // The assignment is made again at each try, because the router may still hold another
        // screen. The cast then gives null, and the && stops before isLoaded() is called on it.
        QTRY_VERIFY((pos = qobject_cast<ui::PosScreen *>(w.window->router()->currentScreen()))
                    && pos->isLoaded());
        // Two products are stored, one for each business, and only prod_1 carries the user's
        // bus_1.
        QCOMPARE(pos->productModel()->rowCount(), 1);
        QCOMPARE(pos->productModel()->productAt(0)->id(), std::string("prod_1"));
        QTest::mouseClick(pos->findChild<QToolButton *>(QStringLiteral("BackButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(w.route(), QStringLiteral("/"));
    }

    // The cart outlives a visit to home and a reload for the same user, and goes with a logout.
    void theCartIsKeptUntilLogout()
    {
        const domain::Cashier awa = folder_->createAccount("awa", "secret1", false, "bus_1");
        {
            app::Shop services(folder_->workspace());
            services.productRepository()->save(domain::Product(
                {.id = "prod_1", .name = "Riz", .price = 4500, .stock = 4, .businessId = "bus_1"}));
        }
        folder_->storeSession(awa);
        Window w(*folder_);
        // Returns the loaded point of sale, or null when the wait runs out. It is called again
        // after each move, so that no step leans on the screen object of an earlier visit.
        const auto openPos = [&w] {
            w.window->navigate(QStringLiteral("/pos"));
            ui::PosScreen *pos = nullptr;
            const bool shown = QTest::qWaitFor([&] {
                pos = qobject_cast<ui::PosScreen *>(w.window->router()->currentScreen());
                return pos && pos->isLoaded();
            });
            return shown ? pos : nullptr;
        };
        w.open(QStringLiteral("/pos"));
        ui::PosScreen *pos = openPos();
        QVERIFY(pos);
        pos->productGrid()->setFocus();
        // The signal stands in for a click on the card. Sent twice for one product, it gives a
        // single line with a quantity of 2.
        emit pos->productGrid()->cardTriggered(pos->productModel()->index(0));
        emit pos->productGrid()->cardTriggered(pos->productModel()->index(0));
        QCOMPARE(pos->cart().lineCount(), 1);

        QTest::mouseClick(pos->findChild<QToolButton *>(QStringLiteral("BackButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(w.route(), QStringLiteral("/"));
        pos = openPos();
        QVERIFY(pos);
        QCOMPARE(pos->cart().lineCount(), 1);
        QCOMPARE(pos->cart().lines().at(0).quantity, 2.0);
        // The heading counts lines, not units: one line of 2 units reads 1.
        QCOMPARE(pos->cartHeading()->text(), QStringLiteral("Panier (1)"));
        QVERIFY(pos->checkoutButton()->isEnabled());

        // A full reload reads it back from the till's database, as a restart does.
        QTRY_VERIFY(pos->cartWritesSettled());
        // The writes were waited for first, since the reload can only bring back what has reached
        // the database.
        w.frame->reloadAt(QStringLiteral("/pos"));
        pos = openPos();
        QVERIFY(pos);
        QTRY_VERIFY(w.authReady());
        // The lines may come in after the screen counts as loaded, so their number is polled and
        // not compared once.
        QTRY_COMPARE(pos->cart().lineCount(), 1);
        QCOMPARE(pos->cart().lines().at(0).quantity, 2.0);
        QTRY_VERIFY(pos->cartWritesSettled());

        // A logout empties it.
        bool loggedOut = false;
        w.frame->auth().logout(w.frame, [&loggedOut] { loggedOut = true; });
        QTRY_VERIFY(loggedOut);
        // The same account signs in again, so the empty cart below is due to the logout and not to
        // a change of user.
        folder_->storeSession(awa);
        w.frame->auth().checkAuth();
        QTRY_VERIFY(w.frame->auth().isAuthenticated());
        pos = openPos();
        QVERIFY(pos);
        QCOMPARE(pos->cart().lineCount(), 0);
    }

    // The right to manage products is the stored account's, not the session's copy of it.
    void theRightToManageProductsComesFromTheStoredAccount()
    {
        domain::Cashier awa = folder_->createAccount("awa", "secret1", false, "bus_1");
        domain::Permissions claimed = domain::Permissions::none();
        // The flag is set on the local copy after the account was stored, so only the session
        // carries the claim.
        claimed.canManageProducts = true;
        awa.permissions = claimed;
        folder_->storeSession(awa);
        Window w(*folder_);
        w.open(QStringLiteral("/products"));
        ui::ProductsScreen *products = nullptr;
        QTRY_VERIFY(
            (products = qobject_cast<ui::ProductsScreen *>(w.window->router()->currentScreen()))
            && products->isLoaded());
        QVERIFY(!products->canManage());
        // isHidden() tells whether the button itself was hidden, whatever the state of its
        // parents, while isVisible() would also depend on them.
        QVERIFY(products->addButton()->isHidden());
        QVERIFY(!products->exportButton()->isHidden());
    }

private:
    std::unique_ptr<DataFolder> folder_;
};

// The class with Q_OBJECT is declared in this source file, so the .moc file has to be included
// after it for the program to link.
QTEST_MAIN(RoutesTest)
#include "RoutesTest.moc"
