/*
 * Checks what the home screen shows for the user in the stored session: the day's figures, the
 * cards allowed by its rights, the loading view and the icons drawn in advance. The data is
 * written through the application's own use cases and repositories into the folder the window will
 * read, and the session is stored before the window is built. The screen exists before its user is
 * known, so the tests wait for isLoaded() before reading figures.
 */
#include "ScreenTestSupport.h"

#include "app/Shop.h"
#include "domain/CreateProductUseCase.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/Identifiers.h"
#include "domain/Sale.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/DatabaseService.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Frame.h"
#include "ui/frame/Icons.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Theme.h"
#include "ui/screens/Screens.h"
#include "ui/screens/home/HomeCards.h"
#include "ui/screens/home/HomeScreen.h"

#include <QApplication>
#include <QLabel>
#include <QPixmapCache>
#include <QTest>
#include <QThreadPool>

using namespace tilva;
using namespace tilva::testing;
using tilva::ui::moneyText;
using ui::HomeScreen;

namespace {

// The stock of 50 is well above the quantities sold below, so no sale here runs short.
domain::Product addProduct(app::Shop &services, const std::string &name, double price, double cost,
                           const std::string &businessId)
{
    domain::CreateProductInput input;
    input.name = name;
    input.price = price;
    input.cost = cost;
    input.stock = 50.0;
    input.businessId = businessId;
    return services.createProductUseCase()->execute(input);
}

// Sells one line for cash, dated by the use case. Both dereferences are preconditions: the product
// needs a price and the cashier a business, so create the account with a business id.
void sell(app::Shop &services, const domain::Product &product, double quantity,
          const domain::Cashier &cashier)
{
    domain::CreateSaleInput input;
    const double price = *product.price();
    domain::CreateSaleLine line;
    line.productId = product.id();
    line.productName = product.name();
    line.quantity = quantity;
    line.unitPrice = price;
    line.subtotal = Json(price * quantity);
    input.items.push_back(line);
    input.paymentMethod = std::string("cash");
    input.cashierId = cashier.id;
    input.businessId = *cashier.businessId;
    services.createSaleUseCase()->execute(input);
}

} // namespace

class HomeScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Applied once, before any window exists. The caption size checked in the first test comes
    // from this theme's style sheet.
    void initTestCase() { ui::applyTheme(*qApp); }
    void init() { folder_ = std::make_unique<DataFolder>(); }
    void cleanup() { folder_.reset(); }

    // Today's figures of the user's business only: yesterday's sale and another shop's are
    // left out.
    void figuresOfTheDay()
    {
        app::Shop services(folder_->workspace());
        const domain::Cashier awa = folder_->createAccount("awa", "secret1", false, "bus_1");
        const domain::Cashier other = folder_->createAccount("autre", "secret1", false, "bus_2");
        const domain::Product rice = addProduct(services, "Riz 5 kg", 4500, 3800, "bus_1");
        const domain::Product soap = addProduct(services, "Savon", 250, 150, "bus_1");
        const domain::Product theirs = addProduct(services, "Sucre", 900, 700, "bus_2");
        sell(services, rice, 2, awa);
        sell(services, soap, 3, awa);
        sell(services, theirs, 1, other);

        // Saved through the repository because sell() offers no way to choose the creation time.
        domain::SaleInit old;
        old.id = domain::newSaleId();
        old.items = std::vector<domain::SaleLine>{{rice.id(), "Riz 5 kg", 1, 4500, 4500}};
        old.total = 4500.0;
        old.paymentMethod = std::string("cash");
        old.businessId = std::string("bus_1");
        // Three hours before today's local midnight, so the sale belongs to yesterday at whatever
        // hour the test runs.
        old.createdAt = common::startOfLocalDay(common::now()) - std::chrono::hours(3);
        services.saleRepository()->save(domain::Sale(old));

        folder_->storeSession(awa);
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        HomeScreen *home = nullptr;
        // The screen is fetched again on each poll and isLoaded() is asked only once the cast has
        // succeeded.
        QTRY_VERIFY((home = qobject_cast<HomeScreen *>(w.window->router()->currentScreen()))
                    && home->isLoaded());
        QVERIFY(!home->isShowingLoadingView());

        const auto figures = home->figureCards();
        QCOMPARE(figures.size(), 3);
        QCOMPARE(figures[0]->caption(), QStringLiteral("VENTES DU JOUR"));
        QCOMPARE(figures[1]->caption(), QStringLiteral("BÉNÉFICES"));
        QCOMPARE(figures[2]->caption(), QStringLiteral("TRANSACTIONS"));
        // Sales: 2 × 4500 + 3 × 250 = 9750. Yesterday's sale would make it 14250 and the other
        // shop's would add 900.
        QCOMPARE(figures[0]->value(), moneyText(2 * 4500 + 3 * 250));
        // The profit is price less cost: 4500 − 3800 = 700 on the rice and 250 − 150 = 100 on the
        // soap, so 2 × 700 + 3 × 100 = 1700.
        QCOMPARE(figures[1]->value(), moneyText(2 * 700 + 3 * 100));
        // Counts sales and not articles: five items were sold in two sales.
        QCOMPARE(figures[2]->value(), QStringLiteral("2"));

        // The captions keep their tracking in the style sheet's caption size.
        for (const ui::FigureCard *card : figures) {
            const QLabel *caption = nullptr;
            // A card holds several labels, so the caption is found by its text; the label found so
            // far is kept when the next one does not match.
            for (const QLabel *label : card->findChildren<QLabel *>())
                caption = label->text() == card->caption() ? label : caption;
            QVERIFY(caption);
            // The pixel size is exact, but the spacing below needs a tolerance: 0.6 × 64 = 38.4,
            // so 38/64 = 0.59375 is kept. That is 0.00625 off, within 1/64 = 0.015625.
            QCOMPARE(caption->font().pixelSize(), 12);
            // Stored in 1/64 px.
            QVERIFY(qAbs(caption->font().letterSpacing() - 0.6) < 1.0 / 64);
        }
    }

    // The icons drawn ahead for "/" are every icon the home screen and its frame draw, so that
    // none is left to draw while the window opens.
    void everyIconOfTheHomeIsDrawnAhead()
    {
        // Icons cached by earlier tests would hide a gap in the list drawn ahead.
        QPixmapCache::clear();
        folder_->storeSession(folder_->createAccount("admin", "secret1", true));
        ui::prepareScreenIcons(QStringLiteral("/"), qApp->devicePixelRatio());
        // The icons are drawn on the global thread pool. Without this wait the window could ask
        // for one that is still in progress and draw it itself.
        QThreadPool::globalInstance()->waitForDone();
        // The counter runs for the whole process, so the test compares it with this starting value
        // and not with zero.
        const int drawnBefore = ui::iconsDrawnInPlace();

        Window w(*folder_);
        w.open(QStringLiteral("/"));
        HomeScreen *home = nullptr;
        QTRY_VERIFY((home = qobject_cast<HomeScreen *>(w.window->router()->currentScreen()))
                    && home->isLoaded());
        // An administrator has the full menu of ten cards, and so the largest set of icons to
        // cover.
        QCOMPARE(home->menuCards().size(), 10);
        // Icons are needed when widgets paint, so the whole window is rendered before the counter
        // is read again.
        w.window->grab();
        QCOMPARE(ui::iconsDrawnInPlace(), drawnBefore);
    }

    // The loading view stays while nobody is known.
    void loadingViewUntilTheUserIsKnown()
    {
        folder_->storeSession(folder_->createAccount("awa", "secret1", false));
        Window w(*folder_);
        w.open(QStringLiteral("/"));
        // Fetched without waiting, while the check still runs: the home screen is built straight
        // away and covers the gap with its own loading view.
        auto *home = qobject_cast<HomeScreen *>(w.window->router()->currentScreen());
        QVERIFY(home);
        QVERIFY(home->isShowingLoadingView());
        QVERIFY(!home->isLoaded());
        QTRY_VERIFY(home->isLoaded());
        QCOMPARE(home->figureCards()[0]->value(), moneyText(0));
        QCOMPARE(home->figureCards()[2]->value(), QStringLiteral("0"));
    }

    // A cashier sees the figures of the day its rights allow, the others filling the row; an
    // administrator sees all three, and the pill names the role in words.
    void figuresFollowTheRights_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("revenue");
        QTest::addColumn<bool>("margins");
        QTest::addColumn<QString>("role");
        QTest::newRow("cashier with both") << false << true << true << "• Caissier";
        QTest::newRow("cashier without revenue") << false << false << true << "• Caissier";
        QTest::newRow("cashier without margins") << false << true << false << "• Caissier";
        QTest::newRow("cashier without either") << false << false << false << "• Caissier";
        // Both flags are off, yet all three figures are expected: the role outweighs the flags.
        QTest::newRow("administrator whatever its flags")
            << true << false << false << "• Administrateur";
    }

    void figuresFollowTheRights()
    {
        QFETCH(bool, admin);
        QFETCH(bool, revenue);
        QFETCH(bool, margins);
        QFETCH(QString, role);
        const domain::Cashier account = folder_->createAccount("awa", "secret1", admin);
        // Starts from full rights and changes two of them, so a missing card can be put down to
        // those two.
        domain::Permissions permissions = domain::Permissions::all();
        permissions.canViewRevenue = revenue;
        permissions.canViewMargins = margins;
        domain::CashierChanges changes;
        changes.permissions = permissions;
        storage::DatabaseService database(folder_->workspace().dataDir);
        const auto stored
            = storage::CashierRepositoryLocalImpl(database).update(account.id, changes);
        QVERIFY(stored);
        // Stores the record returned by the update and not the first account, whose rights are out
        // of date by now.
        folder_->storeSession(*stored);
        Window w(*folder_);
        // Wide enough for the figures to stand side by side; in a narrow window they fall into one
        // column whatever the rights.
        w.window->resize(1200, 800);
        w.open(QStringLiteral("/"));
        auto *home = qobject_cast<HomeScreen *>(w.window->router()->currentScreen());
        QVERIFY(home);
        QTRY_VERIFY(home->isLoaded());
        const auto cards = home->figureCards();
        QCOMPARE(cards[0]->isVisible(), admin || revenue);
        QCOMPARE(cards[1]->isVisible(), admin || margins);
        QVERIFY(cards[2]->isVisible());
        // Each condition counts as 0 or 1, and the transactions card adds the last 1. A cashier
        // without margins gives 1 + 0 + 1 = 2 columns, one without either gives 1, an
        // administrator 3.
        const int shown = (admin || revenue) + (admin || margins) + 1;
        QCOMPARE(home->figureColumns(), shown);
        // The shown cards share the row evenly: no hole where a hidden one would be.
        for (auto *card : cards) {
            // The row's width does not always divide evenly, so a difference of up to 2 pixels is
            // accepted.
            if (card->isVisible())
                QVERIFY(qAbs(card->width() - cards[2]->width()) <= 2);
        }
        QCOMPARE(home->findChild<QLabel *>(QStringLiteral("HomeUserRole"))->text(), role);
    }

private:
    std::unique_ptr<DataFolder> folder_;
};

QTEST_MAIN(HomeScreenTest)
#include "HomeScreenTest.moc"
