// The customers list over a real shop: balances summed from the records, search by name or
// phone, the debtors alone, the marks of a duplicate phone and of a ceiling passed.
#include "../pos/ScreenTestShop.h"

#include "app/Shop.h"
#include "common/Time.h"
#include "ui/frame/Theme.h"
#include "ui/screens/customers/CustomerListModel.h"
#include "ui/screens/customers/CustomersScreen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace tilva;
using namespace tilva::ui;
using namespace tilva::ui::test;

// Each test builds its own shop and screen, because the data, or the loss of a table, has to be in
// place before the screen reads.
class CustomersScreenTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the screen, which is built on this shop's services and so has to be
    // destroyed first.
    std::unique_ptr<ScreenTestShop> shop;
    std::unique_ptr<CustomersScreen> screen;

    // Takes the shown texts from top to bottom, so one comparison checks both content and order.
    QStringList column(int c) const
    {
        QStringList cells;
        for (int r = 0; r < screen->model()->rowCount(); ++r)
            cells << screen->model()->index(r, c).data().toString();
        return cells;
    }

private slots:
    void initTestCase() { applyTheme(*qApp); }
    // Same order as above, also when a test has stopped early: screen first, then shop.
    void cleanup()
    {
        screen.reset();
        shop.reset();
    }

    void theListSearchesFiltersAndMarks()
    {
        shop = std::make_unique<ScreenTestShop>();
        QVERIFY(shop->logIn("admin"));
        auto accounts = shop->services().customerAccounts();
        const auto business = std::string(ScreenTestShop::kBusiness);
        const auto awa = accounts->save({.name = "Awa Diallo", .phone = "+225 07 00 00 01"},
                                        business, 5000, common::now());
        accounts->save({.name = "Binta", .phone = ""}, business, 0, common::now());
        // 7000 is paid while nothing has been bought, so the balance expected below is 0 - 7000 =
        // -7000, a credit and not a debt.
        accounts->recordPayment({awa.id(), 7000, "cash", "", shop->user().id, business},
                                common::now());
        // Made on another till before a sync: same phone, typed otherwise.
        const common::Instant at = common::now();
        // Goes straight to the repository, past the accounts service. Without spaces both phones
        // read +22507000001, which makes the two customers possible duplicates.
        shop->services().customerRepository()->upsert(domain::Customer({.id = "cus_other",
                                                                        .businessId = business,
                                                                        .name = "Awa D.",
                                                                        .phone = "+22507000 001",
                                                                        .createdAt = at,
                                                                        .updatedAt = at}));

        screen = std::make_unique<CustomersScreen>(shop->services());
        // Connected before setUser(), so no load can be missed. A count of one also shows that
        // giving the user and showing the screen do not each cause a read of their own.
        QSignalSpy loaded(screen.get(), &CustomersScreen::loaded);
        screen->setUser(shop->user());
        screen->resize(800, 600);
        screen->show();
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(screen->model()->headerData(4, Qt::Horizontal).toString(),
                 QStringLiteral("Dernier paiement"));
        // "Awa D." was written last and stands first, so the list does not follow the order of
        // entry. Binta has no phone and gets no mark.
        QCOMPARE(column(0), (QStringList{QStringLiteral("Awa D. — Doublon possible"),
                                         QStringLiteral("Awa Diallo — Doublon possible"),
                                         QStringLiteral("Binta")}));
        QCOMPARE(column(2)[1], QString::fromStdString(domain::balanceText(-7000)));

        // Found in "+225 07 00 00 01" as well as in "+22507000 001", so spaces in the stored phone
        // do not count.
        QTest::keyClicks(screen->searchField(), "0700");
        QCOMPARE(screen->model()->rowCount(), 2);
        screen->searchField()->clear();
        QTest::keyClicks(screen->searchField(), "binta");
        QCOMPARE(column(0), QStringList{QStringLiteral("Binta")});
        // The search is emptied first, so that the debtors filter alone decides. One balance is a
        // credit and the other two customers have no purchases, so nobody is left.
        screen->searchField()->clear();
        QTest::mouseClick(screen->debtorsButton(), Qt::LeftButton);
        QVERIFY(screen->showsEmptyText());
    }

    // A list that cannot be read says so, instead of looking like a shop without customers.
    void aFailedReadIsToldAsOne()
    {
        shop = std::make_unique<ScreenTestShop>();
        QVERIFY(shop->logIn("admin"));
        // Taken away after the login and before the screen is built, so its very first read fails.
        shop->loseTable("customers");
        screen = std::make_unique<CustomersScreen>(shop->services());
        QSignalSpy loaded(screen.get(), &CustomersScreen::loaded);
        screen->setUser(shop->user());
        screen->resize(800, 600);
        screen->show();
        // The signal comes after a failed read too, so it can be waited for here.
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(!screen->showsEmptyText());
        const QLabel *told = nullptr;
        // Looked up by its text among all labels. It must also be visible, since a hidden label
        // would tell the user nothing.
        for (const QLabel *label : screen->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("Impossible de charger les clients"))
                told = label;
        }
        QVERIFY(told && told->isVisible());
    }
};

QTEST_MAIN(CustomersScreenTest)
#include "CustomersScreenTest.moc"
