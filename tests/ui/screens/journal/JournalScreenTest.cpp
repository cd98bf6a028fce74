/*
 * Checks the journal screen against a shop holding real records. A test logs a user in, seeds
 * operations through the product dialog or straight into the repositories, then opens the screen
 * and compares the rows of its model for a period. The shop and the screen are shared members:
 * seeding and opening both read the logged-in user, so the login comes first, and the screen is
 * opened last so that its first load finds the seeded records. Loading goes through the event
 * loop, so the helpers wait for a signal or a state before rows are read.
 */
#include "../pos/ScreenTestShop.h"

#include "app/Shop.h"
#include "domain/Journal.h"
#include "domain/StockMovement.h"
#include "ui/screens/journal/JournalListModel.h"
#include "ui/screens/journal/JournalScreen.h"
#include "ui/screens/products/ProductFormDialog.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/screens/products/ProductsScreen.h"
#include "ui/widgets/NumberField.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tilva;
using namespace tilva::ui;
using namespace std::chrono_literals;
using tilva::ui::test::ScreenTestShop;

class JournalScreenTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the screen, so it is destroyed after it: the screen is built on this shop's
    // services.
    std::unique_ptr<ScreenTestShop> shop;
    std::unique_ptr<JournalScreen> screen;

    // Changes the product's stock through the product dialog, as the user types it.
    void correctStock(const domain::Product &product, const QString &typed)
    {
        ProductsScreen products(shop->services(), shop->toasts());
        products.setUser(shop->user());
        products.resize(1200, 800);
        products.show();
        QVERIFY(QTest::qWaitForWindowExposed(&products));
        QTRY_VERIFY(!products.isLoading());
        // Stays -1 when the product is not in the list, and the check after the loop then stops
        // before a dialog is opened on a row that does not exist.
        int row = -1;
        for (int r = 0; r < products.productModel()->rowCount(); ++r) {
            if (products.productModel()->productAt(r)->id() == product.id())
                row = r;
        }
        QVERIFY(row >= 0);
        products.openEdit(row);
        ProductFormDialog *dialog = products.editDialog();
        QTRY_VERIFY(dialog->isVisible());
        // The field already shows the present stock. Selecting and erasing it first makes the
        // typed figure replace it: with 5 in stock, typing 8 gives 8, not 58 or 85.
        dialog->stockField()->selectAll();
        QTest::keyClick(dialog->stockField(), Qt::Key_Backspace);
        QTest::keyClicks(dialog->stockField(), typed);
        // Watches from before the click, so a reload that follows the submit at once is not
        // missed. Returning after the reload means the correction is in place for the next step.
        QSignalSpy loaded(&products, &ProductsScreen::listLoaded);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
    }

    // Records a movement straight in the repository because the caller needs to choose its date,
    // which sets the period it falls in.
    void adjustAt(const domain::Product &product, double delta, common::Instant at)
    {
        app::Shop &s = shop->services();
        s.stockMovementRepository()->record(
            domain::StockMovement({.id = domain::newMovementId(),
                                   .businessId = ScreenTestShop::kBusiness,
                                   .productId = product.id(),
                                   .delta = delta,
                                   .kind = std::string(domain::kMovementAdjustment),
                                   .reason = std::string("Inventaire"),
                                   .cashierId = shop->user().id,
                                   .tillId = s.tillRepository()->local().id(),
                                   .createdAt = at,
                                   .updatedAt = at}));
    }

    // What the pull brings after a restore of an older backup: a sale of this till numbered
    // past its counter.
    void pullOwnSale(const std::string &number)
    {
        // The sale carries the local till's own id, since it must count as one of this till's
        // tickets. The digits of its number are what the counter is raised to: C1-000007 gives 7.
        app::Shop &s = shop->services();
        const common::Instant now = common::now();
        s.saleRepository()->upsert(
            domain::Sale({.id = "sale_pulled_" + number,
                          .items = std::vector<domain::SaleLine>{{"p", "Riz", 1, 100, 100}},
                          .total = 100,
                          .paymentMethod = "cash",
                          .cashierId = shop->user().id,
                          .businessId = std::string(ScreenTestShop::kBusiness),
                          .createdAt = now,
                          .updatedAt = now,
                          .number = number,
                          .tillId = s.tillRepository()->local().id()}));
    }

    void open()
    {
        screen = std::make_unique<JournalScreen>(shop->services());
        QSignalSpy loaded(screen.get(), &JournalScreen::loaded);
        screen->setUser(shop->user());
        screen->resize(800, 600);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        // The window being exposed does not mean the entries are read, so the rows are trusted
        // only once the screen says it is loaded.
        QTRY_VERIFY(screen->isLoaded());
    }

    // Picks a period and waits for its entries.
    void choose(HistoryPeriod period)
    {
        // A new period's entries arrive with a model reset after the click, and reading rows
        // sooner would give those of the former period.
        QSignalSpy reset(screen->model(), &QAbstractItemModel::modelReset);
        QTest::mouseClick(screen->periodButton(period), Qt::LeftButton);
        QVERIFY(reset.wait(10000));
    }

    // The texts follow the row order, so the first is the top of the list and the last is the
    // oldest entry.
    QStringList shown() const
    {
        QStringList lines;
        for (int row = 0; row < screen->model()->rowCount(); ++row)
            lines << screen->model()->index(row).data(JournalListModel::WhatRole).toString();
        return lines;
    }

private slots:
    void init() { shop = std::make_unique<ScreenTestShop>(); }

    void cleanup()
    {
        // The screen goes before the shop, whose services it was built on.
        screen.reset();
        shop.reset();
    }

    // A correction made in the product dialog and a raise of the counter after a restore and
    // a pull, newest first, with their till, user and reason; the periods keep to their span.
    void listsTheOperationsNewestFirstByPeriod()
    {
        QVERIFY(shop->logIn("admin"));
        const domain::Product rice = shop->addProduct("Riz", 500, 5);
        const domain::Product oil = shop->addProduct("Huile", 900, 4);
        // Three days back is out of Today but within Week, and forty days back appears only under
        // All.
        adjustAt(oil, -1, common::now() - 72h);
        adjustAt(oil, 6, common::now() - 40 * 24h);
        // The order of these two steps sets the expected rows: the sale is pulled after the
        // correction, so the raised counter comes first.
        correctStock(rice, QStringLiteral("8"));
        pullOwnSale("C1-000007");

        open();
        QCOMPARE(screen->period(), HistoryPeriod::Today);
        // From the starting stock of 5 to the typed 8 gives +3. The two older movements of the oil
        // must not show here.
        QCOMPARE(shown(), (QStringList{QStringLiteral("Compteur relevé — Tickets : de 0 à 7"),
                                       QStringLiteral("Ajustement de stock — Riz : +3")}));
        QCOMPARE(screen->headingLine()->text(), QStringLiteral("2 opération(s)"));
        const QModelIndex adjustment = screen->model()->index(1);
        const QString user = QString::fromStdString(shop->user().username.valueOr(""));
        // Only the end of the header is compared, as the beginning is not fixed by the test.
        QVERIFY(adjustment.data(JournalListModel::HeaderRole)
                    .toString()
                    .endsWith(QStringLiteral(" • C1 • ") + user));
        QCOMPARE(adjustment.data(JournalListModel::ReasonRole).toString(),
                 QStringLiteral("Correction"));
        QVERIFY(adjustment.data(JournalListModel::AmountRole).toString().isEmpty());
        // The raise is credited to the system, although a user was logged in when the sale was
        // pulled.
        QVERIFY(screen->model()
                    ->index(0)
                    .data(JournalListModel::HeaderRole)
                    .toString()
                    .endsWith(QStringLiteral(" • C1 • Système")));
        QVERIFY(adjustment.data(Qt::AccessibleTextRole)
                    .toString()
                    .contains(QStringLiteral("Motif : Correction")));

        // Adds the movement of 72 hours ago to the two of today, and being the oldest it stands
        // last.
        choose(HistoryPeriod::Week);
        QCOMPARE(shown().size(), 3);
        QCOMPARE(shown().last(), QStringLiteral("Ajustement de stock — Huile : -1"));
        choose(HistoryPeriod::All);
        QCOMPARE(shown().size(), 4);
        QCOMPARE(shown().last(), QStringLiteral("Ajustement de stock — Huile : +6"));
        QVERIFY(!screen->showsEmptyText());

        // The keyboard reaches the filters and then the list.
        QCOMPARE(screen->periodButton(HistoryPeriod::Today)->focusPolicy() & Qt::TabFocus,
                 Qt::TabFocus);
        // The chain also links widgets that Tab skips, so those are stepped over to find where Tab
        // really goes from the last filter.
        QWidget *next = screen->periodButton(HistoryPeriod::All)->nextInFocusChain();
        while (next && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        QCOMPARE(next, static_cast<QWidget *>(screen->list()));
    }

    void anEmptyPeriodSaysSo()
    {
        // The new shop has had no operation, so the period shown on opening has nothing to list.
        QVERIFY(shop->logIn("admin"));
        open();
        QVERIFY(screen->showsEmptyText());
        QCOMPARE(screen->headingLine()->text(), QStringLiteral("0 opération(s)"));
    }
};

QTEST_MAIN(JournalScreenTest)
#include "JournalScreenTest.moc"
