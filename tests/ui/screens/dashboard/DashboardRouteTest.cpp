/*
 * Opens "/dashboard" in a real window for a logged-in cashier and checks what the cashier's rights
 * hide, whose products are counted, and where the two ways out lead. The products and the session
 * are stored before the window opens, because the dashboard reads them on entry.
 */
#include "../ScreenTestSupport.h"

#include "app/Shop.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Theme.h"
#include "ui/screens/dashboard/DashboardScreen.h"
#include "ui/widgets/SummaryCard.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tilva;
using namespace tilva::testing;

class DashboardRouteTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::applyTheme(*qApp); }
    void init() { folder_ = std::make_unique<DataFolder>(); }
    void cleanup() { folder_.reset(); }

    // Open to a cashier, whose rights hide the money; the link leads to the products and the
    // arrow home.
    void aCashierOpensTheDashboardOfTheWindowsUser()
    {
        const domain::Cashier awa = folder_->createAccount("awa", "secret1", false, "bus_1");
        {
            // This shop lives in its own block, so it is closed before the window starts working
            // on the same folder.
            app::Shop services(folder_->workspace());
            for (int i = 0; i < 6; ++i) {
                services.productRepository()->save(
                    domain::Product({.id = "prod_" + std::to_string(i),
                                     .name = "Produit " + std::to_string(i),
                                     .stock = 2,
                                     .businessId = "bus_1"}));
            }
            // A seventh product low in stock, but of another business: the expected text says 6,
            // so it must not be counted.
            services.productRepository()->save(domain::Product(
                {.id = "prod_other", .name = "Ailleurs", .stock = 1, .businessId = "bus_2"}));
        }
        folder_->storeSession(awa);
        Window w(*folder_);
        w.open(QStringLiteral("/dashboard"));
        ui::DashboardScreen *dashboard = nullptr;
        // The pointer is fetched anew at each try, since the router may not show the dashboard
        // yet.
        QTRY_VERIFY(
            (dashboard = qobject_cast<ui::DashboardScreen *>(w.window->router()->currentScreen()))
            && dashboard->isLoaded());
        QVERIFY(dashboard->exportButton()->isHidden());
        // Card 0 is hidden from this cashier while card 2 stays, so the rights act card by card.
        QVERIFY(dashboard->figureCard(0)->isHidden());
        QVERIFY(!dashboard->figureCard(2)->isHidden());
        QCOMPARE(dashboard->lowStockLine()->text(),
                 QStringLiteral("6 produit(s) nécessite(nt) un réapprovisionnement"));
        QTest::mouseClick(dashboard->allProductsLink(), Qt::LeftButton);
        QTRY_COMPARE(w.route(), QStringLiteral("/products"));

        // The link has left the dashboard, so the route is opened again and the screen fetched
        // afresh before the arrow is tried.
        w.open(QStringLiteral("/dashboard"));
        QTRY_VERIFY(
            (dashboard = qobject_cast<ui::DashboardScreen *>(w.window->router()->currentScreen()))
            && dashboard->isLoaded());
        QTest::mouseClick(dashboard->findChild<QToolButton *>(QStringLiteral("BackButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(w.route(), QStringLiteral("/"));
    }

private:
    std::unique_ptr<DataFolder> folder_;
};

QTEST_MAIN(DashboardRouteTest)
#include "DashboardRouteTest.moc"
